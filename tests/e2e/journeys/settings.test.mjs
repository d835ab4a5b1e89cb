import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { button, enableTesterMode, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { openPage } from "../lib/setup.mjs";

let session;
before(async () => {
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  await session?.close();
});

const toggle = (page, name) => page.getByRole("switch", { name, exact: true });

test("general switches are saved natively and read back after a reload", async () => {
  const { page } = session;
  await openSettingsTab(page, "General");
  await session.screenshot("settings-general");
  const auto = toggle(page, "Auto-update");
  const wasOn = (await auto.getAttribute("aria-checked")) === "true";
  await auto.click();
  await page.waitForFunction((on) => document.querySelector('[aria-label="Auto-update"]').getAttribute("aria-checked") === String(on), !wasOn);
  if (wasOn) {
    assert.equal(await toggle(page, "Run on startup").getAttribute("aria-checked"), "false");
    assert.ok(await toggle(page, "Run on startup").isDisabled());
  }
  await page.reload();
  await waitForIdle(page);
  await openSettingsTab(page, "General");
  assert.equal(await toggle(page, "Auto-update").getAttribute("aria-checked"), String(!wasOn));
  // Leave the machine as it was.
  await toggle(page, "Auto-update").click();
});

test("the Updates tab checks the Manager and the tracker", async () => {
  const { page } = session;
  await openSettingsTab(page, "Updates");
  await button(page, "Check for updates").first().click();
  await page.locator(".installer-update-message").first().waitFor();
  await button(page, "Check for updates").nth(1).click();
  await page.getByRole("status").filter({ hasNotText: /^$/ }).first().waitFor();
  await session.screenshot("settings-updates");
});

test("tester mode lists the Account tab and the release channel selector", async () => {
  const { page } = session;
  await button(page, "Settings").click();
  await enableTesterMode(page);
  await openSettingsTab(page, "Updates");
  await page.getByRole("button", { name: "Release channel" }).click();
  assert.ok((await page.getByRole("option").count()) >= 1);
  await session.screenshot("settings-release-channel");
  await page.getByRole("tab", { name: "Account", exact: true }).click();
  await page.getByText("Steam account", { exact: true }).waitFor();
});
