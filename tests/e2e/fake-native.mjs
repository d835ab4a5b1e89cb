#!/usr/bin/env node
// A stand-in for `rovendal-installer --ipc-stdio`, speaking the same line protocol with canned,
// stateful answers. It lets the harness and the journeys be proven before the native commands
// exist; the real runs use the real program.
import { createInterface } from "node:readline";

const ETS2 = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Euro Truck Simulator 2";
const state = {
  settings: { auto_update: true, run_on_startup: true, minimise_on_startup: false },
  installed: null,
  rollback: null,
  features: { ets2: { overlay: true, discord_rpc: false }, ats: { overlay: true, discord_rpc: false } },
};
const branches = [
  { code: "production", name: "Production", description: "Stable releases for everyone", latest_version: "1.3.0" },
  { code: "beta", name: "Beta", description: "Early builds for testers", latest_version: "1.4.0-beta.2" },
];
const logPaths = {
  ets2: { path: "C:\\Users\\tester\\Documents\\Euro Truck Simulator 2\\game.log.txt", source: "automatic", exists: true },
  ats: { path: null, source: "not-found", exists: false },
};

const send = (message) => process.stdout.write(JSON.stringify(message) + "\n");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fail = (text) => {
  throw { text };
};

const commands = {
  get_platform_info: () => ({
    os: "windows", api_platform: "windows", display_name: "Windows", architecture: "x86_64",
    distribution: null, is_steamos: false, is_steam_deck: false, background_updates: "scheduled-task",
    close_to_tray: true, game_log_location: "your Windows Documents folder", installer_self_update: true,
  }),
  get_settings: () => state.settings,
  set_auto_update: ({ enabled }) => {
    state.settings = enabled ? { ...state.settings, auto_update: true } : { auto_update: false, run_on_startup: false, minimise_on_startup: false };
    return null;
  },
  set_run_on_startup: ({ enabled }) => ((state.settings.run_on_startup = enabled), null),
  set_minimise_on_startup: ({ enabled }) => ((state.settings.minimise_on_startup = enabled), null),
  get_installer_version: () => "1.2.2",
  read_installed_metadata: () => state.installed,
  get_rollback_info: () => state.rollback,
  detect_game_paths: () => ({ ets2: ETS2, ats: null }),
  get_game_log_paths: () => logPaths,
  detect_v1_installation: () => false,
  check_games_running: () => [],
  get_game_compatibility: ({ ets2Path, atsPath }) => {
    const one = (path) => path
      ? { status: "supported", path, runtime: "windows", architecture: "x86_64", reason: null }
      : { status: "not-selected", path: null, runtime: null, architecture: null, reason: null };
    return { ets2: one(ets2Path), ats: one(atsPath) };
  },
  prepare_installer_update: () => null,
  get_pending_installer_update: () => null,
  fetch_branches: () => ({ version: "2", branches: { available: branches, inactive: [] } }),
  fetch_manifest: ({ branch }) => {
    const found = branches.find((b) => b.code === branch);
    if (!found) fail({ code: "platform_release_unavailable", message: `no release on ${branch}` });
    return { version: found.latest_version, branch: found.code, build_id: null };
  },
  install: async ({ version, branch }) => {
    const files = ["Rovendal.dll", "rovendal-tracker.exe", "tracker-data.pak"];
    for (let i = 0; i < files.length; i++) {
      await sleep(150);
      send({ event: "install_progress", payload: { file: files[i], file_index: i + 1, file_count: files.length, downloaded: 1, total: 1, overall_percent: Math.round(((i + 1) / files.length) * 95) } });
    }
    if (state.installed && (state.installed.version !== version || state.installed.branch !== branch)) {
      state.rollback = { version: state.installed.version, branch: state.installed.branch, replaced_version: version, replaced_branch: branch };
    }
    state.installed = { version, branch, build_id: null };
    return state.installed;
  },
  rollback: async () => {
    if (!state.rollback) fail("No rollback snapshot is available");
    await sleep(400);
    state.installed = { version: state.rollback.version, branch: state.rollback.branch, build_id: null };
    state.rollback = null;
    return state.installed;
  },
  uninstall: async () => {
    await sleep(400);
    state.installed = null;
    state.rollback = null;
    return null;
  },
  get_steam_connection: () => null,
  get_tracker_settings: () => ({ supported_features: ["overlay", "discord_rpc"], settings: state.features, path: null, problem: null }),
  set_tracker_feature: ({ gameId, feature, enabled }) => {
    state.features[gameId][feature] = enabled;
    return commands.get_tracker_settings();
  },
  get_diagnostic_preflight: () => ({
    rovendal_detected: true, game_name: "Euro Truck Simulator 2", rovendal_log_age_minutes: 3,
    game_log_age_minutes: 4, logs_stale: false, freshness_limit_minutes: 20, games_running: [],
    installed_games: ["Euro Truck Simulator 2"], job_file_count: 2,
  }),
  create_diagnostic_package: ({ destination }) => ({
    path: destination, result: "pass", size_bytes: 1024, job_files_included: 2, job_files_skipped: 0, failures: [], warnings: [],
  }),
  reveal_diagnostic_package: () => null,
  open_tracker_log_directory: () => null,
};

const inFlight = new Set();
createInterface({ input: process.stdin })
  .on("line", (line) => {
    const { id, cmd, args } = JSON.parse(line);
    const run = (async () => {
      const body = commands[cmd];
      if (!body) return send({ id, err: `Command ${cmd} not found` });
      try {
        send({ id, ok: (await body(args ?? {})) ?? null });
      } catch (error) {
        send({ id, err: error?.text ?? String(error) });
      }
    })();
    inFlight.add(run);
    run.finally(() => inFlight.delete(run));
  })
  .on("close", async () => {
    await Promise.all(inFlight);
    process.exit(0);
  });
