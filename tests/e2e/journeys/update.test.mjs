// An update published while the Manager was closed: Stable v1.3.0 is installed, the program ends,
// and the next start finds Beta's v1.4.0 promoted to Stable. The installed release is read back by
// the new process from the machine; updating replaces it and keeps v1.3.0 to roll back to.
import assert from "node:assert/strict";
import { rmSync } from "node:fs";
import { after, test } from "node:test";
import { button, waitForIdle } from "../lib/page-helpers.mjs";
import { differences } from "../lib/releases.mjs";
import { USING_FAKE, newMachine, openPage } from "../lib/setup.mjs";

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
