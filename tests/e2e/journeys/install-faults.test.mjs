// Installs that must fail without touching the machine: the release store serves a file whose
// bytes do not match the manifest, or breaks a download off on every try. The page shows the
// error card, and "Retry" brings back the set-up card.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { button, waitForIdle } from "../lib/page-helpers.mjs";
import { differences } from "../lib/releases.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

// The card shows the outermost message and where the whole chain was logged.
const faults = [
  { scenario: "tampered-download", outermost: "Checksum mismatch for tracker-data.pak" },
  { scenario: "broken-download", outermost: "request or response body error" },
];
const CARD = /^Installation failed: (.+) \(logged to (C:\\.+\\error\.log)\)$/;

describe("install faults", { skip: USING_FAKE && "the stand-in has no release service" }, () => {
  for (const fault of faults) {
    test(`${fault.scenario}: the error card, and nothing of the release on the machine`, async () => {
      const session = await openPage({ releases: fault.scenario });
      try {
        const { page } = session;
        await waitForIdle(page);
        await page.locator(".actions .btn").first().click();
        await page.locator(".state-error").waitFor({ timeout: 120000 });
        const message = await page.locator(".state-error .error-msg").textContent();
        const [, outermost, log] = message.match(CARD) ?? assert.fail(`unexpected card: ${message}`);
        assert.equal(outermost, fault.outermost);
        const logged = session.readMachineFile(log)?.toString("utf8") ?? "";
        const line = `] install Rovendal: ${outermost}\n`;
        assert.ok(logged.includes(line), `no log line ending "${line.trim()}" in:\n${logged}`);
        await session.screenshot(`install-fault-${fault.scenario}`);
        assert.deepEqual(differences(session, "1.3.0", { present: false }), []);
        await button(page, "Retry").click();
        await waitForIdle(page);
        assert.equal(await page.locator(".manager-status-title").textContent(), "Set up Rovendal");
      } finally {
        await session.close();
      }
    });
  }
});
