import type { ManifestResponse } from "../../api/types";
import { WarningIcon } from "../icons";
import { ModalFrame } from "./ModalFrame";

interface Props {
  release: ManifestResponse | null;
  migrating: boolean;
  hasGamePath: boolean;
  runningGames: string[];
  folderError: string;
  onSelectFolder: (game: "ets2" | "ats") => void;
  onConfirm: () => void;
  onClose: () => void;
}

export function LegacyMigrationModal(p: Props) {
  const label = p.migrating
    ? "Migrating to v2..."
    : p.release
      ? `Migrate to v${p.release.version}`
      : "Loading current release...";
  return (
    <ModalFrame icon={<WarningIcon />} title="Old Version Detected">
      <p className="modal-body">
        An older version of Rovendal was found. This migration removes its legacy files, then downloads and installs
        the current v2 release.
      </p>
      <p className="modal-body modal-body-note">
        By confirming, you agree to remove the previous installation. Your game settings will not be affected.
      </p>
      {!p.hasGamePath && (
        <div className="migration-path-required" role="alert">
          <p>
            Select the folder for at least one installed game before migrating. You do not need to have both games
            installed.
          </p>
          <div className="migration-path-actions">
            <button type="button" className="btn btn-secondary" disabled={p.migrating} onClick={() => p.onSelectFolder("ets2")}>
              Select ETS2 folder
            </button>
            <button type="button" className="btn btn-secondary" disabled={p.migrating} onClick={() => p.onSelectFolder("ats")}>
              Select ATS folder
            </button>
          </div>
          {p.folderError !== "" && (
            <p className="error-msg" role="alert">
              {p.folderError}
            </p>
          )}
        </div>
      )}
      {p.runningGames.length > 0 && (
        <p className="error-msg" role="alert">
          Close {p.runningGames.join(" and ")} before migrating.
        </p>
      )}
      <div className="modal-actions">
        <button
          type="button"
          className="btn btn-primary"
          disabled={p.migrating || !p.release || p.runningGames.length > 0 || !p.hasGamePath}
          onClick={p.onConfirm}
        >
          {label}
        </button>
        <button type="button" className="btn btn-secondary" disabled={p.migrating} onClick={p.onClose}>
          Not Now
        </button>
      </div>
    </ModalFrame>
  );
}
