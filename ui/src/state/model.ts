// Everything the page holds. The page keeps nothing across starts: each start reads the whole
// picture again from the native side.
import type {
  BranchInfo,
  DiagnosticPackageResult,
  DiagnosticPreflight,
  GameCompatibilityReport,
  GameKey,
  GameLogId,
  GameLogPaths,
  GamePaths,
  InstalledMetadata,
  InstallerSettings,
  InstallerUpdateSummary,
  ManifestResponse,
  PlatformInfo,
  RollbackInfo,
  SteamConnection,
  TrackerSettingsView,
} from "../api/types";

export type View = "loading" | "idle" | "installing" | "success" | "error";
export type SettingsTab = "general" | "account" | "updates" | "tracker" | "logs" | "support";

export interface ReleaseProblem {
  title: string;
  message: string;
  details: string;
  actionLabel: string;
}

export interface State {
  // Main card and release
  view: View;
  branches: BranchInfo[];
  selectedBranch: BranchInfo | null;
  release: ManifestResponse | null;
  releaseProblem: ReleaseProblem | null;
  installed: InstalledMetadata | null;
  rollbackInfo: RollbackInfo | null;
  legacyInstalled: boolean;
  progress: number;
  statusText: string;
  errorMessage: string;
  successTitle: string;
  successMessage: string;

  // Environment and settings
  platformInfo: PlatformInfo;
  installerSettings: InstallerSettings;
  installerVersion: string;
  gamePaths: GamePaths;
  autoDetected: Record<GameKey, boolean>;
  compatibility: GameCompatibilityReport | null;
  gameLogs: GameLogPaths;
  runningGames: string[];
  testerMode: boolean;
  folderError: string;

  // Dialogs and panels
  settingsOpen: boolean;
  settingsTab: SettingsTab;
  branchMenuOpen: boolean;
  managerUpdateOpen: boolean;
  gameLogPromptOpen: boolean;
  migrationOpen: boolean;
  rollbackConfirmOpen: boolean;
  testerConfirmOpen: boolean;
  uninstallConfirmOpen: boolean;
  migrating: boolean;

  // Settings panel and its flows
  generalSettingsError: string;
  trackerCheckBusy: boolean;
  trackerCheckDone: boolean;
  trackerCheckError: string;
  steamConnection: SteamConnection | null;
  steamBusy: "connecting" | "disconnecting" | null;
  steamMessage: string;
  signInError: string;
  signInUrl: string;
  linkCopied: boolean;
  trackerSettings: TrackerSettingsView | null;
  featureBusy: string | null;
  trackerSettingsError: string;
  gameLogBusy: GameLogId | null;
  gameLogError: string;
  pendingManagerUpdate: InstallerUpdateSummary | null;
  managerBusy: boolean;
  managerMessage: string;
  supportMessage: string;
  deletingJobs: boolean;
  preflight: DiagnosticPreflight | null;
  diagnosticBusy: "checking" | "saving" | null;
  packageResult: DiagnosticPackageResult | null;
  diagnosticError: string;
  staleLogsAccepted: boolean;
}

export const defaultPlatformInfo: PlatformInfo = {
  os: "windows",
  api_platform: "windows",
  display_name: "Windows",
  architecture: "x86_64",
  distribution: null,
  is_steamos: false,
  is_steam_deck: false,
  background_updates: "scheduled-task",
  close_to_tray: true,
  game_log_location: "your Windows Documents folder",
  installer_self_update: true,
};

const noLog = { path: null, source: "not-found", exists: false };

export function initialState(): State {
  return {
    view: "loading",
    branches: [],
    selectedBranch: null,
    release: null,
    releaseProblem: null,
    installed: null,
    rollbackInfo: null,
    legacyInstalled: false,
    progress: 0,
    statusText: "",
    errorMessage: "",
    successTitle: "Installation Complete",
    successMessage: "",

    platformInfo: defaultPlatformInfo,
    installerSettings: { auto_update: true, run_on_startup: true, minimise_on_startup: false },
    installerVersion: "",
    gamePaths: { ets2: null, ats: null },
    autoDetected: { ets2: false, ats: false },
    compatibility: null,
    gameLogs: { ets2: { ...noLog }, ats: { ...noLog } },
    runningGames: [],
    testerMode: false,
    folderError: "",

    settingsOpen: false,
    settingsTab: "general",
    branchMenuOpen: false,
    managerUpdateOpen: false,
    gameLogPromptOpen: false,
    migrationOpen: false,
    rollbackConfirmOpen: false,
    testerConfirmOpen: false,
    uninstallConfirmOpen: false,
    migrating: false,

    generalSettingsError: "",
    trackerCheckBusy: false,
    trackerCheckDone: false,
    trackerCheckError: "",
    steamConnection: null,
    steamBusy: null,
    steamMessage: "",
    signInError: "",
    signInUrl: "",
    linkCopied: false,
    trackerSettings: null,
    featureBusy: null,
    trackerSettingsError: "",
    gameLogBusy: null,
    gameLogError: "",
    pendingManagerUpdate: null,
    managerBusy: false,
    managerMessage: "",
    supportMessage: "",
    deletingJobs: false,
    preflight: null,
    diagnosticBusy: null,
    packageResult: null,
    diagnosticError: "",
    staleLogsAccepted: false,
  };
}
