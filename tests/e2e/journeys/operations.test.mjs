// Journeys that change the installed tracker, one after another on one machine: install the
// Stable release, repair a damaged file, switch to Beta (which snapshots Stable), roll back to
// Stable, uninstall. After each step the emulated machine's disk is compared with the fixture
// release, byte for byte.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { after, before, test } from "node:test";
import {
  button,
  enableTesterMode,
  openSettingsTab,
  readStatusLines,
  recordStatusLines,
  waitForIdle,
} from "../lib/page-helpers.mjs";
import { differences } from "../lib/releases.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

let session;
before(async () => {
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  await session?.close();
});

/** The result card's title, or the error card's text when the operation failed. */
async function resultOf(page) {
  const error = page.locator(".state-error .error-msg");
  if (await error.count()) return `error card: ${await error.textContent()}`;
  return page.locator(".success-title").textContent();
}

/** Presses the main button and waits for the result card. */
async function pressMainButton(page) {
  await page.locator(".actions .btn").first().click();
  await page.locator(".state-installing").waitFor();
  await page.locator(".state-success, .state-error").waitFor({ timeout: 120000 });
}

/** The machine holds exactly this release's bytes (the stand-in has no machine to look at). */
function assertInstalled(version) {
  if (!USING_FAKE) assert.deepEqual(differences(session, version), []);
}

function assertAbsent(path) {
  if (!USING_FAKE) assert.equal(session.readMachineFile(path), null, `${path} is still there`);
}

const status = (page) => page.locator(".manager-status-title").textContent();
const statusLine = (page) => page.locator(".manager-status-sub").textContent();

test("install: live progress, the success card, then the installed card", async () => {
  const { page, harness } = session;
  assert.equal(await page.locator(".actions .btn").first().textContent(), "Install Rovendal");
  await recordStatusLines(page);
  await pressMainButton(page);
  assert.equal(await resultOf(page), "Installation Complete");
  const lines = await readStatusLines(page);
  assert.equal(lines[0], "Preparing installation...");
  assert.ok(lines.some((line) => /^Downloading .+ \(\d\/\d\)\.\.\.$/.test(line)), lines.join(" | "));
  assert.equal(lines.at(-1), "Installation complete!");
  assert.ok(harness.events.some((e) => e.event === "install_progress"), "no progress events");
  assert.equal(harness.plugins.callsOf("plugin:event|unlisten").filter((a) => a.event === "install_progress").length, 1);
  await session.screenshot("install-success");
  await button(page, "Done").click();
  assert.equal(await status(page), "Rovendal is up to date");
  if (!USING_FAKE) {
    assert.equal(await statusLine(page), "v1.3.0 installed and managed by Rovendal Manager");
    assertInstalled("1.3.0");
  }
  await session.screenshot("installed");
});

test("repair: a damaged file of the installed release is downloaded again", { skip: USING_FAKE && "the stand-in has no files" }, async () => {
  const { page } = session;
  const damaged = "C:\\Rovendal\\bin\\Rovendal.dll";
  writeFileSync(session.hostPath(damaged), "not the plugin library");
  assert.equal(differences(session, "1.3.0").length, 1);
  assert.equal(await page.locator(".actions .btn").first().textContent(), "Repair Rovendal");
  await pressMainButton(page);
  assert.equal(await resultOf(page), "Installation Complete");
  await button(page, "Done").click();
  assertInstalled("1.3.0");
  // The same release again is no change of release: nothing to roll back to.
  assert.equal(await button(page, "Roll back").count(), 0);
});

test("rollback: install Beta over Stable, then restore Stable from the snapshot", async () => {
  const { page } = session;
  await enableTesterMode(page);
  await openSettingsTab(page, "Updates");
  await page.getByRole("button", { name: "Release channel" }).click();
  await page.locator(".dropdown-item:not(.active):not(.disabled-item)").first().click();
  await button(page, "Settings").click();
  await waitForIdle(page);
  assert.match(await page.locator(".actions .btn").first().textContent(), /^Switch to .+ & Install$/);
  await pressMainButton(page);
  assert.equal(await resultOf(page), "Installation Complete");
  await button(page, "Done").click();
  if (!USING_FAKE) {
    assert.equal(await statusLine(page), "v1.4.0 (build 140-b7e) installed and managed by Rovendal Manager");
    assert.equal(await page.locator(".rollback-pill").textContent(), "Rollback: v1.3.0");
    assertInstalled("1.4.0");
    // Stable's data file is not part of Beta: the switch removed it (the snapshot keeps it).
    assertAbsent("C:\\Rovendal\\data\\tracker-data.pak");
  }

  await button(page, "Roll back").click();
  await session.screenshot("rollback-confirm");
  await page.locator(".modal .btn-primary").click();
  await page.locator(".state-success, .state-error").waitFor({ timeout: 60000 });
  assert.equal(await resultOf(page), "Rollback Complete");
  await button(page, "Done").click();
  assert.equal(await button(page, "Roll back").count(), 0);
  if (!USING_FAKE) {
    assert.equal(await statusLine(page), "v1.3.0 installed and managed by Rovendal Manager");
    assertInstalled("1.3.0");
    assertAbsent("C:\\Rovendal\\bin\\rovendal-overlay.dll");
  }
});

test("uninstall: progress, then the set-up card and no tracker file left", async () => {
  const { page } = session;
  await button(page, "Uninstall").click();
  await recordStatusLines(page);
  await button(page, "Uninstall Rovendal").click();
  await page.locator(".state-installing").waitFor();
  await page.locator(".state-idle, .state-error").waitFor({ timeout: 60000 });
  assert.equal(await status(page), "Set up Rovendal");
  assert.deepEqual(await readStatusLines(page), ["Removing Rovendal...", "Rovendal removed."]);
  if (!USING_FAKE) assert.deepEqual(differences(session, "1.3.0", { present: false }), []);
  await session.screenshot("uninstalled");
});
