// One typed wrapper per native command. Argument keys are camel case, exactly as the native
// command table reads them; commands without arguments are sent an empty object.
import { invoke } from "../bridge";
import type {
  DiagnosticPackageResult,
  DiagnosticPreflight,
  DetectedGamePaths,
  GameCompatibilityReport,
  GameLogId,
  GameLogPaths,
  GameKey,
  InstalledMetadata,
  InstallerSettings,
  InstallerUpdateSummary,
  ManifestResponse,
  PlatformInfo,
  RollbackInfo,
  SteamConnection,
  TrackerFeature,
  TrackerSettingsView,
  VersionV2Response,
} from "./types";

// Installer settings and platform
export const getSettings = () => invoke<InstallerSettings>("get_settings");
export const setAutoUpdate = (enabled: boolean) => invoke<null>("set_auto_update", { enabled });
export const setRunOnStartup = (enabled: boolean) =>
  invoke<null>("set_run_on_startup", { enabled });
export const setMinimiseOnStartup = (enabled: boolean) =>
  invoke<null>("set_minimise_on_startup", { enabled });
export const getInstallerVersion = () => invoke<string>("get_installer_version");
export const getPlatformInfo = () => invoke<PlatformInfo | null>("get_platform_info");

// Releases
export const fetchBranches = () => invoke<VersionV2Response>("fetch_branches");
export const fetchManifest = (branch: string) =>
  invoke<ManifestResponse>("fetch_manifest", { branch });

// Tracker installation
export interface InstallArgs {
  version: string;
  branch: string;
  buildId: string | null;
  ets2Path: string | null;
  atsPath: string | null;
}
export const install = (args: InstallArgs) => invoke<InstalledMetadata>("install", { ...args });
export const rollback = () => invoke<InstalledMetadata>("rollback");
export const uninstall = (ets2Path: string | null, atsPath: string | null) =>
  invoke<null>("uninstall", { ets2Path, atsPath });
export const getRollbackInfo = () => invoke<RollbackInfo | null>("get_rollback_info");
export const readInstalledMetadata = () =>
  invoke<InstalledMetadata | null>("read_installed_metadata");
export const detectV1Installation = () => invoke<boolean>("detect_v1_installation");
export const removeV1Installation = () => invoke<null>("remove_v1_installation");
export const deleteStoredJobData = () => invoke<number>("delete_stored_job_data");

// Games
export const detectGamePaths = () => invoke<DetectedGamePaths>("detect_game_paths");
export const getGameLogPaths = () => invoke<GameLogPaths>("get_game_log_paths");
export const setGameLogPath = (gameId: GameLogId, path: string) =>
  invoke<GameLogPaths>("set_game_log_path", { gameId, path });
export const clearGameLogPath = (gameId: GameLogId) =>
  invoke<GameLogPaths>("clear_game_log_path", { gameId });
export const checkGamesRunning = () => invoke<string[]>("check_games_running");
export const getGameCompatibility = (ets2Path: string | null, atsPath: string | null) =>
  invoke<GameCompatibilityReport | null>("get_game_compatibility", { ets2Path, atsPath });

// Manager self-update
export const prepareInstallerUpdate = () =>
  invoke<InstallerUpdateSummary | null>("prepare_installer_update");
export const getPendingInstallerUpdate = () =>
  invoke<InstallerUpdateSummary | null>("get_pending_installer_update");
export const applyInstallerUpdate = () => invoke<null>("apply_installer_update");

// Steam account and tracker settings
export const connectSteam = () => invoke<SteamConnection>("connect_steam");
export const cancelSteamConnect = () => invoke<null>("cancel_steam_connect");
export const reopenSteamSignIn = () => invoke<null>("reopen_steam_sign_in");
export const disconnectSteam = () => invoke<null>("disconnect_steam");
export const getSteamConnection = () => invoke<SteamConnection | null>("get_steam_connection");
export const getTrackerSettings = () => invoke<TrackerSettingsView | null>("get_tracker_settings");
export const setTrackerFeature = (gameId: GameKey, feature: TrackerFeature, enabled: boolean) =>
  invoke<TrackerSettingsView>("set_tracker_feature", { gameId, feature, enabled });

// Diagnostics
export const getDiagnosticPreflight = () =>
  invoke<DiagnosticPreflight>("get_diagnostic_preflight");
export const createDiagnosticPackage = (destination: string, continueWithStaleLogs: boolean) =>
  invoke<DiagnosticPackageResult>("create_diagnostic_package", {
    destination,
    continueWithStaleLogs,
  });
export const revealDiagnosticPackage = () => invoke<null>("reveal_diagnostic_package");
export const openTrackerLogDirectory = () => invoke<null>("open_tracker_log_directory");
