import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { button, enableTesterMode, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

let session;
before(async () => {
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  await session?.close();
});

const toggle = (page, name) => page.getByRole("switch", { name, exact: true });
const isOn = async (page, name) => (await toggle(page, name).getAttribute("aria-checked")) === "true";

async function flip(page, name) {
  const was = await isOn(page, name);
  await toggle(page, name).click();
  await page.waitForFunction(
    ([label, on]) => document.querySelector(`[aria-label="${label}"]`).getAttribute("aria-checked") === String(on),
    [name, !was],
  );
}

// What the machine keeps: the settings in the registry and the logon task that starts the Manager.
function machineSettings() {
  const values = session.machineTool("reg", "query", "HKCU\\SOFTWARE\\Kestrane Technologies\\Rovendal");
  const dword = (name) => values.match(new RegExp(`^\\s+${name}\\s+REG_DWORD\\s+(0x[0-9a-f]+)$`, "m"))?.[1] ?? null;
  const task = session
    .machineTool("tasks")
    .split("\n")
    .find((line) => line.startsWith("Rovendal Background Update\t"));
  return { autoUpdate: dword("AutoUpdate"), runOnStartup: dword("RunOnStartup"), task: task?.split("\t").at(-1) ?? null };
}

test("switching automatic updates off stops the start-up task; the choice survives a reload", async () => {
  const { page } = session;
  await openSettingsTab(page, "General");
  await session.screenshot("settings-general");
  if (!(await isOn(page, "Auto-update"))) await flip(page, "Auto-update");
  if (!(await isOn(page, "Run on startup"))) await flip(page, "Run on startup");

  await flip(page, "Auto-update");
  assert.equal(await isOn(page, "Run on startup"), false);
  assert.ok(await toggle(page, "Run on startup").isDisabled());
  if (!USING_FAKE) assert.deepEqual(machineSettings(), { autoUpdate: "0x0", runOnStartup: "0x0", task: null });

  await page.reload();
  await waitForIdle(page);
  await openSettingsTab(page, "General");
  assert.equal(await isOn(page, "Auto-update"), false);
  assert.equal(await isOn(page, "Run on startup"), false);

  // Back on: start-up stays off until the user asks for it again.
  await flip(page, "Auto-update");
  assert.equal(await isOn(page, "Run on startup"), false);
  if (!USING_FAKE) assert.deepEqual(machineSettings(), { autoUpdate: "0x1", runOnStartup: "0x0", task: null });
  await flip(page, "Run on startup");
  if (!USING_FAKE) {
    assert.deepEqual(machineSettings(), {
      autoUpdate: "0x1",
      runOnStartup: "0x1",
      task: '"C:\\Program Files\\Rovendal Manager\\rovendal-installer.exe" --startup',
    });
  }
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

// The release channel itself is in releases.test.mjs.
test("tester mode lists the Account tab", async () => {
  const { page } = session;
  await button(page, "Settings").click();
  assert.equal(await page.getByRole("tab", { name: "Account", exact: true }).count(), 0);
  await enableTesterMode(page);
  await openSettingsTab(page, "Account");
  await page.getByText("Steam account", { exact: true }).waitFor();
});
