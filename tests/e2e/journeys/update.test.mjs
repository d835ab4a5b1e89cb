// Updates. The tracker: an update published while the Manager was closed (Stable v1.3.0 is
// installed, the program ends, and the next start finds Beta's v1.4.0 promoted to Stable); the
// installed release is read back by the new process from the machine, updating replaces it and keeps
// v1.3.0 to roll back to. The Manager itself: the store publishes a setup program signed at run
// time; the start-up check stages it, the dialog applies it, and the hand-over restarts the Manager.
import assert from "node:assert/strict";
import { chmodSync, existsSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, test } from "node:test";
import { MAKER_SIGNER, makeManagerUpdate } from "../lib/code-signing.mjs";
import { BUILD, machineTool } from "../lib/machine.mjs";
import { button, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { differences } from "../lib/releases.mjs";
import { REPO, USING_FAKE, newMachine, openPage } from "../lib/setup.mjs";

const machine = USING_FAKE ? null : newMachine();
after(() => {
  if (machine) rmSync(machine.root, { recursive: true, force: true });
});

const status = (page) => page.locator(".manager-status-sub").textContent();
const mainButton = (page) => page.locator(".actions .btn").first();

async function install(page) {
  await mainButton(page).click();
  await page.locator(".state-success, .state-error").waitFor({ timeout: 120000 });
  const error = page.locator(".state-error .error-msg");
  if (await error.count()) assert.fail(await error.textContent());
  await button(page, "Done").click();
}

test("the next start offers the promoted release as an update and installs it", { skip: USING_FAKE && "the stand-in keeps no machine" }, async () => {
  const first = await openPage({ machine });
  try {
    await waitForIdle(first.page);
    await install(first.page);
    assert.deepEqual(differences(first, "1.3.0"), []);
  } finally {
    await first.close();
  }

  const next = await openPage({ machine, releases: "stable-update" });
  try {
    const { page } = next;
    await waitForIdle(page);
    assert.equal(await page.locator(".manager-status-title").textContent(), "Update available");
    assert.equal(await status(page), "v1.3.0 installed · v1.4.0 (build 140-b7e) ready to install");
    assert.equal(await mainButton(page).textContent(), "Update to v1.4.0 (build 140-b7e)");
    await next.screenshot("update-available");
    await install(page);
    assert.equal(await page.locator(".manager-status-title").textContent(), "Rovendal is up to date");
    assert.equal(await status(page), "v1.4.0 (build 140-b7e) installed and managed by Rovendal Manager");
    assert.equal(await page.locator(".rollback-pill").textContent(), "Rollback: v1.3.0");
    assert.deepEqual(differences(next, "1.4.0"), []);
  } finally {
    await next.close();
  }
});

// ---- the Manager's own update ----

const MANAGER_EXE = "C:\\Program Files\\Rovendal Manager\\rovendal-installer.exe";
const STATE = "C:\\Program Files\\Rovendal Manager\\.rovendal-state";
const PENDING = `${STATE}\\pending-installer-update.json`;
const BIN = process.env.ROVENDAL_INSTALLER_BIN ?? join(BUILD(REPO), "app", "rovendal-installer");

/**
 * A machine whose registered Manager is a launcher of the real program at v1.2.2 that notes each
 * start, with the setup stand-in that installs v1.3.0 over it and the code-signing roots trusted.
 */
function managerMachine(update) {
  const machine = newMachine();
  const launcher = machineTool(REPO, machine.root, ["path", MANAGER_EXE]).trim();
  const starts = join(update.folder, "manager-starts");
  writeFileSync(
    launcher,
    `#!/bin/sh\nROVENDAL_INSTALLER_VERSION='1.2.2' env -u DISPLAY -u WAYLAND_DISPLAY '${BIN}' "$@" </dev/null >/dev/null 2>&1\n` +
      `echo "$* exit=$?" >> '${starts}'\n`,
  );
  chmodSync(launcher, 0o755);
  const setup = join(update.folder, "setup-stand-in.sh");
  writeFileSync(setup, `#!/bin/sh\nsed -i "s/VERSION='1.2.2'/VERSION='1.3.0'/" '${launcher}'\nexit 0\n`);
  chmodSync(setup, 0o755);
  machine.env = {
    ...machine.env,
    ROVENDAL_CODESIGN_ROOTS: update.roots,
    ROVENDAL_EXPECTED_SIGNER: MAKER_SIGNER,
    ROVENDAL_INSTALLER_VERSION: "1.2.2",
    ROVENDAL_SETUP_STAND_IN: setup,
  };
  return { machine, launcher, starts };
}

/** Waits (generously) until `check` holds. */
async function eventually(check, what) {
  const deadline = Date.now() + 180000;
  while (!check()) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

const cleanUp = (update, machine) => {
  rmSync(machine.root, { recursive: true, force: true });
  rmSync(update.folder, { recursive: true, force: true });
};

test("a Manager update found at start-up is offered and applied by a restart", { skip: USING_FAKE && "the stand-in keeps no machine" }, async () => {
  const update = makeManagerUpdate();
  const { machine, launcher, starts } = managerMachine(update);
  const session = await openPage({ machine, extraRoutes: update.routes });
  try {
    const { page } = session;
    await page.locator(".modal-title", { hasText: "Manager update ready" }).waitFor({ timeout: 120000 });
    assert.equal(
      await page.locator(".modal .modal-body").first().textContent(),
      "Rovendal Manager v1.3.0 has been downloaded and verified. Restart the Manager to apply it silently.",
    );
    assert.deepEqual(session.readMachineFile(`${STATE}\\installer-update\\1.3.0\\Rovendal.Installer_1.3.0_x64-setup.exe`), update.setup);
    await session.screenshot("manager-update-ready");
    await button(page, "Restart Now").click();
    await eventually(() => session.harness.native.exited, "the Manager to end");
    await eventually(() => existsSync(starts), "the restarted Manager");
    assert.equal(readFileSync(starts, "utf8"), "--installer-updated exit=1\n"); // no display here
    assert.equal(session.readMachineFile(PENDING), null);
    assert.match(readFileSync(launcher, "utf8"), /VERSION='1\.3\.0'/);
    const commands = readFileSync(join(machine.root, "runner", "commands.jsonl"), "utf8");
    assert.match(commands, /Rovendal\.Installer_1\.3\.0_x64-setup\.exe\\" \/S \/UPDATE","extra_environment":\[\],"detached":false,"exit_code":0/);
    assert.match(commands, /rovendal-installer\.exe\\" --installer-updated"/);
    assert.match(commands, /ROVENDAL_TOAST_TITLE/);
  } finally {
    await session.close();
    cleanUp(update, machine);
  }
});

test("the Updates tab says when the Manager is current", { skip: USING_FAKE && "the stand-in keeps no machine" }, async () => {
  const update = makeManagerUpdate({ version: "1.2.2" });
  const { machine } = managerMachine(update);
  const session = await openPage({ machine, extraRoutes: update.routes });
  try {
    const { page } = session;
    await waitForIdle(page);
    await openSettingsTab(page, "Updates");
    await page.locator(".installer-update-setting", { hasText: "Rovendal Manager" }).getByRole("button", { name: "Check for updates" }).click();
    await page.locator(".installer-update-message", { hasText: "Rovendal Manager is up to date." }).waitFor();
    assert.equal(session.readMachineFile(PENDING), null);
  } finally {
    await session.close();
    cleanUp(update, machine);
  }
});

test("an unsigned Manager update is refused and the Updates tab says why", { skip: USING_FAKE && "the stand-in keeps no machine" }, async () => {
  const update = makeManagerUpdate({ signed: false });
  const { machine } = managerMachine(update);
  const session = await openPage({ machine, extraRoutes: update.routes });
  try {
    const { page } = session;
    await waitForIdle(page);
    await openSettingsTab(page, "Updates");
    const message = page.locator(".installer-update-message").first();
    await message.filter({ hasText: "Manager update check failed" }).waitFor({ timeout: 120000 });
    assert.match(
      await message.textContent(),
      /^Manager update check failed: Downloaded installer Authenticode signature is not valid \(status: NotSigned\) \(logged to .*error\.log\)$/,
    );
    assert.equal(await page.locator(".modal-title", { hasText: "Manager update ready" }).count(), 0);
    assert.equal(session.readMachineFile(PENDING), null);
  } finally {
    await session.close();
    cleanUp(update, machine);
  }
});
