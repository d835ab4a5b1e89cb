// Records the native commands answer. Reply keys are snake case, as the native side sends them.

export type GameKey = "ets2" | "ats";
export type GameLogId = "eut2" | "ats";
export type TrackerFeature = "overlay" | "discord_rpc";

export interface PlatformInfo {
  os: string;
  api_platform: string;
  display_name: string;
  architecture: string;
  distribution: string | null;
  is_steamos: boolean;
  is_steam_deck: boolean;
  background_updates: string;
  close_to_tray: boolean;
  game_log_location: string;
  installer_self_update: boolean;
}

export interface InstallerSettings {
  auto_update: boolean;
  run_on_startup: boolean;
  minimise_on_startup: boolean;
}

export interface BranchInfo {
  code: string;
  name: string;
  description: string;
  latest_version: string | null;
}

export interface VersionV2Response {
  branches: { available: BranchInfo[]; inactive?: unknown };
}

export interface ManifestResponse {
  version: string;
  branch: string;
  build_id?: string | null;
}

export interface CommandError {
  code: string;
  message: string;
}

export interface InstalledMetadata {
  version: string;
  branch: string;
  build_id: string | null;
}

export interface RollbackInfo {
  version: string;
  branch: string;
  replaced_version: string;
  replaced_branch: string;
}

export type GamePaths = Record<GameKey, string | null>;
export type DetectedGamePaths = GamePaths;

export interface GameLogPath {
  path: string | null;
  source: "custom" | "automatic" | "not-found" | string;
  exists: boolean;
}

export type GameLogPaths = Record<GameKey, GameLogPath>;

export interface GameCompatibility {
  status: "not-selected" | "supported" | "incompatible" | "invalid" | string;
  path: string | null;
  runtime: string | null;
  architecture: string | null;
  reason: string | null;
}

export type GameCompatibilityReport = Record<GameKey, GameCompatibility>;

export interface InstallProgress {
  file: string;
  file_index: number;
  file_count: number;
  downloaded: number;
  total: number;
  overall_percent: number;
}

export interface InstallerUpdateSummary {
  version: string;
  released_at: string;
}

export interface SteamConnection {
  steam_id: string;
  persona_name: string | null;
  verified_at: number;
}

export type FeatureSwitches = Record<TrackerFeature, boolean>;

export interface TrackerSettingsView {
  supported_features: string[];
  settings: Record<GameKey, FeatureSwitches>;
  path: string | null;
  problem: string | null;
}

export interface DiagnosticPreflight {
  rovendal_detected: boolean;
  game_name: string | null;
  rovendal_log_age_minutes: number | null;
  game_log_age_minutes: number | null;
  logs_stale: boolean;
  freshness_limit_minutes: number;
  games_running: string[];
  installed_games: string[];
  job_file_count: number;
}

export interface DiagnosticPackageResult {
  path: string;
  result: string;
  size_bytes: number;
  job_files_included: number;
  job_files_skipped: number;
  failures: string[];
  warnings: string[];
}
