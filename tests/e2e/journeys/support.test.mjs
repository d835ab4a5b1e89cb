// The support package journey: the save dialog is scripted in the harness; the package itself
// is built by the native program. Runs with the stand-in, or when ROVENDAL_E2E_JOURNEYS includes
// "support".
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { button, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { journeyEnabled, openPage } from "../lib/setup.mjs";
import { DESKTOP } from "../lib/plugins.mjs";

const enabled = journeyEnabled("support");
let session;
before(async () => {
  if (!enabled) return;
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  await session?.close();
});

test("creates a support package where the user chose", { skip: enabled ? false : "set ROVENDAL_E2E_JOURNEYS to include support" }, async () => {
  const { page, harness } = session;
  const destination = `${DESKTOP}\\rovendal-support.zip`;
  harness.plugins.script("plugin:dialog|save", destination);
  await openSettingsTab(page, "Support");
  await button(page, "Create package").click();
  await page.getByRole("dialog", { name: "Create support package" }).waitFor();
  await session.screenshot("support-package");
  const stale = await button(page, "Create anyway").count();
  await button(page, stale ? "Create anyway" : "Choose where to save...").click();
  await page.locator(".installer-update-message[role=status]").waitFor({ timeout: 120000 });
  const line = await page.locator(".installer-update-message[role=status]").textContent();
  assert.match(line, /^Package saved/);
  assert.match(line, /rovendal-support\.zip/);
  const save = harness.plugins.callsOf("plugin:dialog|save")[0];
  assert.equal(save.title, "Save Rovendal diagnostic package");
  assert.match(save.defaultPath, /^C:\\Users\\tester\\Desktop\\Rovendal-Diagnostics-\d{8}-\d{6}\.zip$/);
});
