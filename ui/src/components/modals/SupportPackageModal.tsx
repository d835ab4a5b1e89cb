import type { DiagnosticPreflight } from "../../api/types";
import { jobFilesSuffix, staleHeadline, staleRequest } from "../../texts/support";
import { BoxIcon } from "../icons";
import { ModalFrame } from "./ModalFrame";

interface Props {
  preflight: DiagnosticPreflight;
  staleLogsAccepted: boolean;
  busy: "checking" | "saving" | null;
  error: string;
  onSave: () => void;
  onCreateAnyway: () => void;
  onClose: () => void;
}

function StaleNotice({ preflight }: { preflight: DiagnosticPreflight }) {
  return (
    <div className="diagnostic-notice">
      <strong>{staleHeadline(preflight)}</strong>
      {staleRequest(preflight)}
    </div>
  );
}

export function SupportPackageModal({ preflight, staleLogsAccepted, busy, error, onSave, onCreateAnyway, onClose }: Props) {
  const stale = preflight.logs_stale && !staleLogsAccepted;
  return (
    <ModalFrame icon={<BoxIcon />} iconClass="rollback-icon" modalClass="diagnostic-modal" title="Create support package">
      <p className="modal-body">
        This checks your Rovendal, Steam and ETS2/ATS installation and saves a ZIP for Rovendal Support. The package
        includes:
      </p>
      <ul className="diagnostic-list">
        <li>Rovendal, game and Manager logs</li>
        <li>Rovendal and game versions and installation details</li>
        <li>Your Steam ID and display name, for account verification</li>
        <li>Detected game mods</li>
        <li>
          {"All locally stored Rovendal job files (active, completed, orphaned, quarantined and car jobs)" +
            jobFilesSuffix(preflight.job_file_count)}
        </li>
      </ul>
      <p className="modal-body modal-body-note">
        Authentication tokens are removed from copied logs. Nothing is uploaded; you choose where the ZIP is saved and
        attach it to your support ticket yourself.
      </p>
      {stale && <StaleNotice preflight={preflight} />}
      {!preflight.rovendal_detected && (
        <div className="diagnostic-notice">
          No Rovendal log was found. The package can still be created, but it will contain less information.
        </div>
      )}
      {preflight.games_running.length > 0 && (
        <div className="diagnostic-notice">
          {`${preflight.games_running.join(" and ")} is running. Close the game first so job files are complete.`}
        </div>
      )}
      {error !== "" && <p className="game-log-error">{error}</p>}
      <div className="modal-actions">
        {stale ? (
          <>
            <button type="button" className="btn btn-primary" onClick={onClose}>
              OK, I'll complete a job first
            </button>
            <button type="button" className="btn btn-secondary" onClick={onCreateAnyway}>
              Create anyway
            </button>
          </>
        ) : (
          <>
            <button type="button" className="btn btn-primary" disabled={busy !== null} onClick={onSave}>
              {busy === "saving" ? "Creating package..." : "Choose where to save..."}
            </button>
            <button type="button" className="btn btn-secondary" disabled={busy !== null} onClick={onClose}>
              Cancel
            </button>
          </>
        )}
      </div>
    </ModalFrame>
  );
}
