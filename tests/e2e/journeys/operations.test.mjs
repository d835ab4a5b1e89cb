// Journeys that change the installed tracker. They run against the stand-in, and against the real
// program once its commands exist: ROVENDAL_E2E_JOURNEYS=install,rollback,uninstall (or "all").
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import {
  button,
  enableTesterMode,
  openSettingsTab,
  readStatusLines,
  recordStatusLines,
  waitForIdle,
} from "../lib/page-helpers.mjs";
import { journeyEnabled, openPage } from "../lib/setup.mjs";

const skip = (name) => (journeyEnabled(name) ? false : `set ROVENDAL_E2E_JOURNEYS to include ${name}`);

let session;
before(async () => {
  if (!["install", "rollback", "uninstall"].some(journeyEnabled)) return;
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
async function installOffered(page) {
  const folder = page.getByLabel("Euro Truck Simulator 2", { exact: false });
  if (process.env.ROVENDAL_E2E_ETS2_PATH) await folder.fill(process.env.ROVENDAL_E2E_ETS2_PATH);
  const main = page.locator(".actions .btn").first();
  await main.click();
  await page.locator(".state-installing").waitFor();
  await page.locator(".state-success, .state-error").waitFor({ timeout: 120000 });
}

test("install: live progress, then the success card and the installed card", { skip: skip("install") }, async () => {
  const { page, harness } = session;
  await recordStatusLines(page);
  await installOffered(page);
  assert.equal(await resultOf(page), "Installation Complete");
  const lines = await readStatusLines(page);
  assert.equal(lines[0], "Preparing installation...");
  assert.equal(lines.at(-1), "Installation complete!");
  assert.ok(harness.events.some((e) => e.event === "install_progress"), "no progress events");
  assert.equal(harness.plugins.callsOf("plugin:event|unlisten").filter((a) => a.event === "install_progress").length, 1);
  await session.screenshot("install-success");
  await button(page, "Done").click();
  assert.equal(await page.locator(".manager-status-title").textContent(), "Rovendal is up to date");
});

test("rollback: install another branch, then restore the snapshot", { skip: skip("rollback") }, async () => {
  const { page } = session;
  await enableTesterMode(page);
  await openSettingsTab(page, "Updates");
  await page.getByRole("button", { name: "Release channel" }).click();
  const other = page.locator(".dropdown-item:not(.active):not(.disabled-item)").first();
  await other.click();
  await button(page, "Settings").click();
  await waitForIdle(page);
  await installOffered(page);
  await button(page, "Done").click();
  await button(page, "Roll back").click();
  await session.screenshot("rollback-confirm");
  await page.locator(".modal .btn-primary").click();
  await page.locator(".state-success, .state-error").waitFor({ timeout: 60000 });
  assert.equal(await resultOf(page), "Rollback Complete");
  await button(page, "Done").click();
  assert.equal(await button(page, "Roll back").count(), 0);
});

test("uninstall: timed progress, then the set-up card", { skip: skip("uninstall") }, async () => {
  const { page } = session;
  await button(page, "Uninstall").click();
  await recordStatusLines(page);
  await button(page, "Uninstall Rovendal").click();
  await page.locator(".state-installing").waitFor();
  await page.locator(".state-idle, .state-error").waitFor({ timeout: 60000 });
  assert.equal(await page.locator(".manager-status-title").textContent(), "Set up Rovendal");
  assert.deepEqual(await readStatusLines(page), ["Removing Rovendal...", "Rovendal removed."]);
  await session.screenshot("uninstalled");
});
