// The loopback Steam OpenID provider for journeys: python3-openid's server behind HTTPS
// (tools/steam-openid-provider), with a certificate authority made at start.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Starts the provider. `caFiles` are PEM files that the program must trust besides the provider's
 * CA (the release service's); the answer's env points a test build at the provider and trusts
 * them all, and its spki is the provider key's hash for Chromium.
 */
export async function startSteamProvider(repo, caFiles = []) {
  const folder = mkdtempSync(join(tmpdir(), "rovendal-steam-openid-"));
  const portFile = join(folder, "port");
  const caFile = join(folder, "ca.pem");
  const spkiFile = join(folder, "spki");
  const scriptFile = join(folder, "script.json");
  const child = spawn(
    "/usr/bin/python3",
    [
      join(repo, "tools", "steam-openid-provider", "steam_openid_provider.py"),
      "--port-file", portFile,
      "--ca-out", caFile,
      "--spki-out", spkiFile,
      "--script", scriptFile,
    ],
    { stdio: ["pipe", "ignore", "pipe"] },
  );
  const output = [];
  child.stderr.on("data", (chunk) => output.push(chunk.toString()));
  for (let i = 0; i < 1200 && !existsSync(portFile); i++) {
    if (child.exitCode !== null) break;
    await sleep(50);
  }
  if (!existsSync(portFile)) {
    child.kill("SIGTERM");
    rmSync(folder, { recursive: true, force: true });
    throw new Error(`the Steam OpenID provider did not start: ${output.join("")}`);
  }
  const origin = `https://127.0.0.1:${readFileSync(portFile, "utf8").trim()}`;
  const trusted = join(folder, "trusted.pem");
  writeFileSync(trusted, [caFile, ...caFiles].map((file) => readFileSync(file, "utf8")).join("\n"));
  return {
    origin,
    spki: readFileSync(spkiFile, "utf8").trim(),
    env: { ROVENDAL_STEAM_OPENID_URL: origin, ROVENDAL_CA_FILE: trusted },
    /** Scripts the account and the faults of the next requests. */
    script(value) {
      writeFileSync(scriptFile, JSON.stringify(value));
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await once(child, "exit");
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
