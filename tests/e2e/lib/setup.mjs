// What every journey needs: the native program (real or stand-in) on a freshly seeded machine
// with its own loopback release service, the harness server, and a headless Chromium page at the
// window's size.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startHarness } from "./server.mjs";
import { BUILD, machineTool, seedMachine, startReleaseService } from "./machine.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const REPO = resolve(here, "../../..");
export const DIST = join(REPO, "ui", "dist");
export const SCREENSHOTS = join(REPO, "artifacts", "screenshots");
const DEFAULT_BIN = join(BUILD(REPO), "app", "rovendal-installer");

/** Whether this run uses the stand-in instead of the real program. */
export const USING_FAKE = process.env.ROVENDAL_E2E_FAKE === "1";

function nativeCommand() {
  if (USING_FAKE) return { command: process.execPath, args: [join(here, "..", "fake-native.mjs")] };
  const bin = process.env.ROVENDAL_INSTALLER_BIN ?? DEFAULT_BIN;
  if (!existsSync(bin)) throw new Error(`native program not found at ${bin}`);
  return { command: bin, args: ["--ipc-stdio"] };
}

/** A freshly seeded machine that outlives one page: pass it to openPage, remove it with rmSync. */
export function newMachine() {
  return USING_FAKE ? { root: mkdtempSync(join(tmpdir(), "rovendal-machine-")), env: {} } : seedMachine(REPO);
}

/**
 * Opens the page against a new program.
 *   releases: the release service's scenario (tests/fixtures/releases/make-fixture.mjs)
 *   machine:  a machine from newMachine() to run on (kept on close); default a new one
 */
export async function openPage({ releases = "normal", machine: given = null } = {}) {
  // What is undone, last first, when the session closes or fails to open.
  const undo = [];
  const unwind = async () => {
    while (undo.length) await undo.pop()();
  };
  try {
    return await open(releases, given, undo, unwind);
  } catch (error) {
    await unwind();
    throw error;
  }
}

async function open(releases, given, undo, unwind) {
  const machine = given ?? newMachine();
  if (!given) undo.push(() => rmSync(machine.root, { recursive: true, force: true }));
  const service = USING_FAKE ? null : await startReleaseService(REPO, releases);
  if (service) undo.push(() => service.stop());
  const profile = mkdtempSync(join(tmpdir(), "rovendal-chromium-"));
  undo.push(() => rmSync(profile, { recursive: true, force: true }));
  const stderr = [];
  const env = {
    ...process.env,
    ROVENDAL_MACHINE_ROOT: machine.root,
    ...machine.env,
    ...(service?.env ?? {}),
  };
  const harness = await startHarness({
    dist: DIST,
    native: { ...nativeCommand(), env },
    log: (text) => stderr.push(text),
  });
  undo.push(() => harness.close());
  // A persistent context is how Playwright takes a fresh --user-data-dir of our own.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM_BIN ?? "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1000, height: 650 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  undo.push(() => context.close());
  const page = context.pages()[0] ?? (await context.newPage());
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  await page.goto(harness.url);
  /** The host path of a Windows path on the machine. */
  const hostPath = (winPath) => machineTool(REPO, machine.root, ["path", winPath]).trim();

  return {
    page,
    harness,
    machineRoot: machine.root,
    service,
    problems,
    stderr,
    hostPath,
    /** The bytes of a file on the machine, by its Windows path; null when it does not exist. */
    readMachineFile(winPath) {
      if (USING_FAKE) return null;
      const host = hostPath(winPath);
      return existsSync(host) ? readFileSync(host) : null;
    },
    /** Runs rovendal-machine on the machine (e.g. "tasks"); answers its output. */
    machineTool(...args) {
      return machineTool(REPO, machine.root, args);
    },
    async screenshot(name) {
      mkdirSync(SCREENSHOTS, { recursive: true });
      await page.screenshot({ path: join(SCREENSHOTS, `${name}.png`), animations: "disabled" });
    },
    close: unwind,
  };
}
