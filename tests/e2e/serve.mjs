#!/usr/bin/env node
// Serves the built page against the native program (or, with ROVENDAL_E2E_FAKE=1, the stand-in)
// for a look in any browser: node serve.mjs [port]. Dialog answers come from the harness table.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { startHarness } from "./lib/server.mjs";
import { DIST, REPO } from "./lib/setup.mjs";

const fake = process.env.ROVENDAL_E2E_FAKE === "1";
const bin = process.env.ROVENDAL_INSTALLER_BIN ?? join(REPO, "build", "dev", "app", "rovendal-installer");
if (!fake && !existsSync(bin)) {
  console.error(`native program not found at ${bin}; set ROVENDAL_INSTALLER_BIN or ROVENDAL_E2E_FAKE=1`);
  process.exit(1);
}
const harness = await startHarness({
  dist: DIST,
  port: Number(process.argv[2] ?? 0),
  native: fake
    ? { command: process.execPath, args: [join(import.meta.dirname, "fake-native.mjs")] }
    : { command: bin, args: ["--ipc-stdio"] },
  log: (text) => process.stderr.write(text),
});
console.log(`Rovendal Manager page: ${harness.url}`);
const stop = async () => {
  await harness.close();
  process.exit(0);
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
