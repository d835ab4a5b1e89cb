#!/usr/bin/env node
// Serves the built page against the native program on a freshly seeded machine with the loopback
// release service (or, with ROVENDAL_E2E_FAKE=1, against the stand-in) for a look in any browser:
//   node serve.mjs [port] [release scenario]
// Dialog answers come from the harness table.
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { seedMachine, startReleaseService } from "./lib/machine.mjs";
import { startHarness } from "./lib/server.mjs";
import { DIST, REPO } from "./lib/setup.mjs";

const fake = process.env.ROVENDAL_E2E_FAKE === "1";
const bin = process.env.ROVENDAL_INSTALLER_BIN ?? join(REPO, "build", "dev", "app", "rovendal-installer");
if (!fake && !existsSync(bin)) {
  console.error(`native program not found at ${bin}; set ROVENDAL_INSTALLER_BIN or ROVENDAL_E2E_FAKE=1`);
  process.exit(1);
}
const machine = fake ? null : seedMachine(REPO);
const service = fake ? null : await startReleaseService(REPO, process.argv[3] ?? "normal");
const harness = await startHarness({
  dist: DIST,
  port: Number(process.argv[2] ?? 0),
  native: fake
    ? { command: process.execPath, args: [join(import.meta.dirname, "fake-native.mjs")] }
    : {
        command: bin,
        args: ["--ipc-stdio"],
        env: { ...process.env, ...machine.env, ...service.env },
      },
  log: (text) => process.stderr.write(text),
});
console.log(`Rovendal Manager page: ${harness.url}`);
if (machine) console.log(`Machine: ${machine.root}; release service: ${service.origin}`);
const stop = async () => {
  await harness.close();
  await service?.stop();
  if (machine) rmSync(machine.root, { recursive: true, force: true });
  process.exit(0);
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
