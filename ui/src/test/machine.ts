// A typical machine for page tests: Windows, one game detected, nothing installed, and a release
// service with a production and a beta branch.
import type {
  BranchInfo,
  GameLogPaths,
  InstalledMetadata,
  ManifestResponse,
  RollbackInfo,
} from "../api/types";
import { defaultPlatformInfo } from "../state/model";
import { FakeNative } from "./fakeNative";

export const ETS2 = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Euro Truck Simulator 2";
export const ATS = "D:\\Steam\\steamapps\\common\\American Truck Simulator";

export const production: BranchInfo = {
  code: "production",
  name: "Production",
  description: "Stable releases for everyone",
  latest_version: "1.3.0",
};
export const beta: BranchInfo = {
  code: "beta",
  name: "Beta",
  description: "Early builds for testers",
  latest_version: "1.4.0-beta.2",
};
export const alpha: BranchInfo = {
  code: "alpha",
  name: "Alpha",
  description: "Nightly builds",
  latest_version: null,
};

export const manifestFor = (branch: BranchInfo, buildId: string | null = null): ManifestResponse => ({
  version: branch.latest_version ?? "0.0.0",
  branch: branch.code,
  build_id: buildId,
});

export const installedRelease = (version = "1.3.0", branch = "production"): InstalledMetadata => ({
  version,
  branch,
  build_id: null,
});

export const snapshot: RollbackInfo = {
  version: "1.2.0",
  branch: "production",
  replaced_version: "1.3.0",
  replaced_branch: "production",
};

export const logsFound: GameLogPaths = {
  ets2: { path: "C:\\Users\\ana\\Documents\\Euro Truck Simulator 2\\game.log.txt", source: "automatic", exists: true },
  ats: { path: null, source: "not-found", exists: false },
};

export function typicalMachine(): FakeNative {
  const branches = [production, beta, alpha];
  return new FakeNative()
    .on("get_platform_info", defaultPlatformInfo)
    .on("read_installed_metadata", null)
    .on("get_rollback_info", null)
    .on("get_settings", { auto_update: true, run_on_startup: true, minimise_on_startup: false })
    .on("detect_game_paths", { ets2: ETS2, ats: null })
    .on("get_game_log_paths", logsFound)
    .on("get_installer_version", "1.2.2")
    .on("detect_v1_installation", false)
    .on("prepare_installer_update", null)
    .on("get_pending_installer_update", null)
    .on("fetch_branches", { branches: { available: branches, inactive: [] } })
    .on("fetch_manifest", ({ branch }: Record<string, unknown>) =>
      manifestFor(branches.find((b) => b.code === branch) ?? production),
    )
    .on("check_games_running", [])
    .on("get_game_compatibility", ({ ets2Path, atsPath }: Record<string, unknown>) => ({
      ets2: { status: ets2Path ? "supported" : "not-selected", path: ets2Path ?? null, runtime: ets2Path ? "windows" : null, architecture: null, reason: null },
      ats: { status: atsPath ? "supported" : "not-selected", path: atsPath ?? null, runtime: atsPath ? "windows" : null, architecture: null, reason: null },
    }))
    .on("get_steam_connection", null)
    .on("get_tracker_settings", null)
    .on("plugin:window|show", null)
    .on("plugin:window|set_focus", null);
}
