import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { button, enableTesterMode, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

// The Account and Tracker tabs against the real program: a whole Steam sign-in in Chromium
// through a real OpenID provider, and the tracker's feature switches in the real settings file.
let session;
before(async () => {
  session = await openPage({ steam: true });
  await waitForIdle(session.page);
  // The seeded Steam knows the account's display name.
  const vdf = session.hostPath("C:\\Program Files (x86)\\Steam\\config\\loginusers.vdf");
  const { mkdirSync, writeFileSync } = await import("node:fs");
  const { dirname } = await import("node:path");
  mkdirSync(dirname(vdf), { recursive: true });
  writeFileSync(vdf, '"users"\n{\n\t"76561197960287930"\n\t{\n\t\t"PersonaName"\t"Night Driver"\n\t}\n}\n');
});
after(async () => {
  await session?.close();
});

/** The machine's roaming application data folder (APPDATA). */
const roaming = () => session.machineTool("env", "APPDATA").trim();

const signInAddresses = () => session.harness.events.filter((e) => e.event === "steam-sign-in-url");

async function waitForSignInAddress(count) {
  for (let i = 0; i < 600 && signInAddresses().length < count; i++) await new Promise((r) => setTimeout(r, 100));
  const address = signInAddresses()[count - 1]?.payload;
  assert.ok(address, "the page was given no sign-in address");
  return address;
}

test("a whole Steam sign-in in the browser links the account; disconnecting forgets it", { skip: USING_FAKE }, async () => {
  const { page } = session;
  await button(page, "Settings").click();
  await enableTesterMode(page);
  await openSettingsTab(page, "Account");
  await button(page, "Connect Steam").click();
  await page.getByText("Finish signing in to Steam in your browser...").waitFor();
  const address = await waitForSignInAddress(1);
  assert.ok(address.startsWith(`${session.provider.origin}/openid/login?`), address);
  await session.screenshot("steam-sign-in-waiting");

  // The user's browser: Steam's page sends it back to the Manager's loopback address.
  const browser = await page.context().newPage();
  await browser.goto(address);
  await browser.getByRole("heading", { name: "Steam connected" }).waitFor();
  assert.match(await browser.url(), /^http:\/\/127\.0\.0\.1:\d+\/steam\/callback\?state=[0-9a-f]{32}&/);
  await browser.close();

  await page.locator(".steam-persona").filter({ hasText: "Night Driver" }).waitFor();
  await page.getByText("SteamID64 76561197960287930").waitFor();
  await session.screenshot("steam-connected");
  const stored = JSON.parse(session.readMachineFile(`${roaming()}\\Rovendal\\steam-account.json`));
  assert.equal(stored.steam_id, "76561197960287930");
  assert.equal(stored.persona_name, "Night Driver");

  await button(page, "Disconnect").click();
  await button(page, "Connect Steam").waitFor();
  assert.equal(session.readMachineFile(`${roaming()}\\Rovendal\\steam-account.json`), null);
});

test("cancelling a sign-in, and a provider that refuses to confirm", { skip: USING_FAKE }, async () => {
  const { page } = session;
  await openSettingsTab(page, "Account");
  await button(page, "Connect Steam").click();
  await waitForSignInAddress(2);
  await button(page, "Cancel").click();
  await page.getByText("Steam sign-in was cancelled.").waitFor();

  session.provider.script({ confirm: "invalid" });
  await button(page, "Connect Steam").click();
  const address = await waitForSignInAddress(3);
  const browser = await page.context().newPage();
  await browser.goto(address);
  await browser.getByRole("heading", { name: "Steam not connected" }).waitFor();
  await browser.close();
  await page.getByText(/^Steam did not confirm the sign-in\. Try connecting again\. \(logged to /).waitFor();
  session.provider.script({});
});

const toggle = (page, name) => page.getByRole("switch", { name, exact: true });

test("tracker feature switches are written to the tracker's settings file", { skip: USING_FAKE }, async () => {
  const { page } = session;
  await openSettingsTab(page, "Tracker");
  const overlay = toggle(page, "UI overlay for Euro Truck Simulator 2");
  await overlay.waitFor();
  assert.equal(await overlay.getAttribute("aria-checked"), "true");
  await overlay.click();
  await page.waitForFunction(
    (label) => document.querySelector(`[aria-label="${label}"]`).getAttribute("aria-checked") === "false",
    "UI overlay for Euro Truck Simulator 2",
  );
  const file = session.readMachineFile(`${roaming()}\\Rovendal\\tracker-settings.json`);
  assert.ok(file, "no settings file was written");
  const settings = JSON.parse(file);
  assert.equal(settings.schema_version, 1);
  assert.equal(settings.games.ets2.overlay.enabled, false);
  assert.equal(settings.games.ats.discord_rpc.enabled, true);
  await session.screenshot("settings-tracker");

  // A file that cannot be used is reported, and the next switch replaces it.
  const { writeFileSync } = await import("node:fs");
  writeFileSync(session.hostPath(`${roaming()}\\Rovendal\\tracker-settings.json`), "[1,2]");
  await page.reload();
  await waitForIdle(page);
  await openSettingsTab(page, "Tracker");
  await page.getByText("The tracker settings file is not a JSON object, so every feature is on.", { exact: false }).waitFor();
  await toggle(page, "Discord Rich Presence for American Truck Simulator").click();
  await page.waitForFunction(
    (label) => document.querySelector(`[aria-label="${label}"]`).getAttribute("aria-checked") === "false",
    "Discord Rich Presence for American Truck Simulator",
  );
  const mended = JSON.parse(session.readMachineFile(`${roaming()}\\Rovendal\\tracker-settings.json`));
  assert.equal(mended.games.ats.discord_rpc.enabled, false);
  assert.equal(mended.games.ets2.overlay.enabled, true);
});
