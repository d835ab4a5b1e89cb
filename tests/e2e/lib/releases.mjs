// What a fixture release puts on the seeded machine, file by file, to check the real disk after an
// install, a rollback or an uninstall.
import { createHash } from "node:crypto";
import { installLocation, releaseFiles } from "../../fixtures/releases/make-fixture.mjs";

// The plugin folders of the games as tools/demo/seed-machine.sh installs them.
export const GAME_PLUGIN_FOLDERS = [
  "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Euro Truck Simulator 2\\bin\\win_x64",
  "D:\\SteamLibrary\\steamapps\\common\\American Truck Simulator\\bin\\win_x64",
];

/** Every destination of a release: {path, checksum}. */
export function releaseDestinations(version) {
  const destinations = [];
  for (const file of releaseFiles(version)) {
    const location = installLocation(file);
    const folders = location.startsWith("%game_install_location%")
      ? GAME_PLUGIN_FOLDERS
      : [location.replaceAll("/", "\\")];
    for (const folder of folders) destinations.push({ path: `${folder}\\${file.filename}`, checksum: file.checksum });
  }
  return destinations;
}

const digest = (bytes) => (bytes === null ? null : createHash("sha256").update(bytes).digest("hex"));

/**
 * Compares the machine's files with a release: answers the paths whose bytes differ, as
 * "path: expected X, found Y|missing". With `present` false, answers the paths that still exist.
 */
export function differences(session, version, { present = true } = {}) {
  const found = [];
  for (const { path, checksum } of releaseDestinations(version)) {
    const actual = digest(session.readMachineFile(path));
    if (present && actual !== checksum) found.push(`${path}: expected ${checksum}, found ${actual ?? "missing"}`);
    if (!present && actual !== null) found.push(`${path}: still there`);
  }
  return found;
}
