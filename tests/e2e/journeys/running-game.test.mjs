// A game started while the Manager is open: the page's periodic check finds the real process (a
// host process that shows itself as "eurotrucks2.exe", as a game under a Windows name does),
// warns and blocks every change until the game is closed.
// The process list is the host's: the game is only alive for this journey's few seconds.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { after, before, test } from "node:test";
import { waitForIdle } from "../lib/page-helpers.mjs";
import { USING_FAKE, openPage } from "../lib/setup.mjs";

let session;
let game = null;
before(async () => {
  session = await openPage();
  await waitForIdle(session.page);
});
after(async () => {
  if (game && game.exitCode === null && game.signalCode === null) {
    game.kill("SIGKILL");
    await once(game, "exit");
  }
  await session?.close();
});

test("a running game is named, blocks the install, and the block lifts once it quits", { skip: USING_FAKE && "the stand-in sees no processes" }, async () => {
  const { page } = session;
  const main = page.locator(".actions .btn").first();
  const warning = page.locator(".game-warning");
  assert.ok(await main.isEnabled());

  game = spawn("sleep", ["600"], { argv0: "eurotrucks2.exe", stdio: "ignore" });
  await warning.filter({ hasText: "running" }).waitFor({ timeout: 20000 });
  assert.equal(
    await warning.textContent(),
    "Euro Truck Simulator 2 is running — please close it before continuing.",
  );
  assert.ok(await main.isDisabled());
  await session.screenshot("game-running");

  game.kill("SIGTERM");
  await once(game, "exit");
  await warning.waitFor({ state: "detached", timeout: 20000 });
  assert.ok(await main.isEnabled());
});
