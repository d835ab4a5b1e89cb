// The release channel and what the page shows when the release service cannot offer a release.
// Every case runs against the loopback HTTPS release service with the fixture releases
// (tests/fixtures/releases): Stable v1.3.0, Beta v1.4.0 (build 140-b7e2c41), Alpha v1.5.0-alpha.1
// whose manifest breaks the plugin library rule, and Nightly without a release.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { button, enableTesterMode, openSettingsTab, waitForIdle } from "../lib/page-helpers.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

const status = (page) => page.locator(".manager-status-sub").textContent();
const mainButton = (page) => page.locator(".actions .btn").first();
const problem = (page) => page.locator(".release-problem");

async function openChannels(page) {
  await enableTesterMode(page);
  await openSettingsTab(page, "Updates");
  await page.getByRole("button", { name: "Release channel" }).click();
}

async function choose(page, name) {
  await page.getByRole("option", { name: new RegExp(`^${name}`) }).click();
  await button(page, "Settings").click();
  await waitForIdle(page);
}

describe("release channel", { skip: USING_FAKE && "the stand-in has other branches" }, () => {
  let session;
  after(async () => session?.close());

  test("lists the service's branches with their releases; one without a release cannot be picked", async () => {
    session = await openPage();
    const { page } = session;
    await waitForIdle(page);
    assert.equal(await status(page), "Choose your games below, then install Rovendal v1.3.0.");
    await openChannels(page);
    const options = page.getByRole("option");
    assert.deepEqual(await options.locator(".dropdown-item-name").allTextContents(), [
      "Stablev1.3.0",
      "Betav1.4.0",
      "Alphav1.5.0-alpha.1",
      "Nightlyunavailable",
    ]);
    assert.equal(await options.nth(0).getAttribute("aria-selected"), "true");
    assert.ok(await options.nth(3).isDisabled());
    await session.screenshot("release-channels");
  });

  test("choosing Beta offers its release", async () => {
    const { page } = session;
    await choose(page, "Beta");
    assert.equal(await status(page), "Choose your games below, then install Rovendal v1.4.0.");
    assert.equal(await mainButton(page).textContent(), "Install Rovendal");
    assert.ok(await mainButton(page).isEnabled());
    assert.equal(await problem(page).count(), 0);
  });

  test("choosing a branch whose manifest is invalid explains it and offers nothing to install", async () => {
    const { page } = session;
    await page.getByRole("button", { name: "Settings" }).click();
    await openSettingsTab(page, "Updates");
    await page.getByRole("button", { name: "Release channel" }).click();
    await choose(page, "Alpha");
    await problem(page).waitFor();
    assert.equal(await problem(page).locator("strong").textContent(), "Release v1.5.0-alpha.1 is unavailable");
    assert.match(
      await problem(page).locator("details p").textContent(),
      /^Release 1\.5\.0-alpha\.1 has an incompatible manifest: Rovendal\.dll must use a fixed location under C:\\Rovendal/,
    );
    assert.equal(await mainButton(page).textContent(), "Release unavailable");
    assert.ok(await mainButton(page).isDisabled());
    await session.screenshot("release-invalid-manifest");
  });
});

// Faults of the service seen at start-up: what the problem box says, and what its details carry
// from the native side's error.
const startupProblems = [
  {
    scenario: "service-unavailable",
    title: "Could not load release information",
    details: /503/,
    action: "Retry release check",
    // The fixture answers the fourth request for the branch list: the retry recovers.
    recovers: true,
  },
  {
    scenario: "no-windows-release",
    title: "No compatible release is available",
    details: /no compatible Windows release.*404/,
    action: "Check for a compatible release",
  },
  {
    scenario: "manifest-missing",
    title: "Could not load release information",
    details: /404.*\/1\.3\.0\/manifest\.json/,
    action: "Retry release check",
  },
];

describe("release problems at start-up", { skip: USING_FAKE && "the stand-in has no release service" }, () => {
  for (const c of startupProblems) {
    test(`${c.scenario}: "${c.title}"`, async () => {
      const session = await openPage({ releases: c.scenario });
      try {
        const { page } = session;
        await waitForIdle(page);
        await problem(page).waitFor();
        assert.equal(await problem(page).locator("strong").textContent(), c.title);
        assert.match(await problem(page).locator("details p").textContent(), c.details);
        assert.equal(await mainButton(page).textContent(), "Release unavailable");
        assert.ok(await mainButton(page).isDisabled());
        await session.screenshot(`release-problem-${c.scenario}`);
        await button(page, c.action).click();
        await waitForIdle(page);
        if (c.recovers) {
          assert.equal(await problem(page).count(), 0);
          assert.equal(await status(page), "Choose your games below, then install Rovendal v1.3.0.");
          assert.ok(await mainButton(page).isEnabled());
        } else {
          assert.equal(await problem(page).locator("strong").textContent(), c.title);
        }
      } finally {
        await session.close();
      }
    });
  }
});
