import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { button, waitForIdle } from "../lib/page-helpers.mjs";
import { GAME_PLUGIN_FOLDERS } from "../lib/releases.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

let session;
before(async () => {
  session = await openPage();
});
after(async () => {
  await session?.close();
});

test("the page starts against the native program and shows the idle card", async () => {
  const { page } = session;
  await waitForIdle(page);
  const title = await page.locator(".manager-status-title").textContent();
  assert.ok(["Set up Rovendal", "Update available", "Rovendal is up to date"].includes(title), title);
  assert.equal(await page.locator(".footer-version").textContent(), "Manager v1.2.2");
  assert.equal(await page.title(), "Rovendal Manager");
  await session.screenshot("startup");
});

test("finds both games of the seeded Steam libraries and offers the Stable release", { skip: USING_FAKE && "the stand-in has one game" }, async () => {
  const { page } = session;
  // Steam keeps its own folder in lower case; the second library is on D:.
  const gameFolders = GAME_PLUGIN_FOLDERS.map((folder) => folder.replace(/\\bin\\win_x64$/, ""));
  gameFolders[0] = gameFolders[0].replace("C:\\Program Files (x86)\\Steam", "c:\\program files (x86)\\steam");
  for (const [game, folder] of [["Euro Truck Simulator 2", gameFolders[0]], ["American Truck Simulator", gameFolders[1]]]) {
    const field = page.locator(".game-path-field", { hasText: game });
    assert.equal(await field.locator("input").inputValue(), folder);
    assert.equal(await field.locator(".detected-badge").textContent(), "Auto-detected");
  }
  assert.equal(await page.locator(".manager-status-sub").textContent(), "Choose your games below, then install Rovendal v1.3.0.");
  const main = page.locator(".actions .btn").first();
  assert.equal(await main.textContent(), "Install Rovendal");
  assert.ok(await main.isEnabled());
  // Both game logs are where the games write them: nothing to ask.
  assert.equal(await page.getByRole("dialog").count(), 0);
});

test("the logo loads and the page fits the window without scrolling", async () => {
  const { page } = session;
  const logo = page.locator("img.logo-mark");
  assert.ok(await logo.evaluate((img) => img.complete && img.naturalWidth === 900));
  const size = await page.evaluate(() => ({
    scroll: document.scrollingElement.scrollHeight,
    width: document.querySelector(".card").getBoundingClientRect().width,
  }));
  assert.ok(size.scroll <= 650, `page scrolls: ${size.scroll}`);
  assert.equal(Math.round(size.width), 700);
});

test("the window's policy blocks nothing the page needs", async () => {
  const blocked = session.problems.filter((p) => /Content Security Policy|Refused to/i.test(p));
  assert.deepEqual(blocked, []);
  assert.deepEqual(session.problems.filter((p) => p.startsWith("page error")), []);
});

test("the footer link asks the native side to open the product web site", async () => {
  const { page, harness } = session;
  await button(page, "rovendal.app").click();
  await page.waitForFunction(() => true);
  assert.deepEqual(harness.plugins.callsOf("plugin:opener|open_url"), [{ url: "https://rovendal.app/" }]);
});
