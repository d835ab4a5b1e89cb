import { DownloadIcon } from "../icons";
import { ModalFrame } from "./ModalFrame";

interface Props {
  version: string;
  message: string;
  busy: boolean;
  onRestart: () => void;
  onLater: () => void;
}

export function ManagerUpdateModal({ version, message, busy, onRestart, onLater }: Props) {
  return (
    <ModalFrame icon={<DownloadIcon />} iconClass="rollback-icon" title="Manager update ready">
      <p className="modal-body">
        Rovendal Manager v{version} has been downloaded and verified. Restart the Manager to apply it silently.
      </p>
      {message !== "" && <p className="modal-body modal-body-note">{message}</p>}
      <div className="modal-actions">
        <button type="button" className="btn btn-primary" disabled={busy} onClick={onRestart}>
          {busy ? "Restarting..." : "Restart Now"}
        </button>
        <button type="button" className="btn btn-secondary" disabled={busy} onClick={onLater}>
          Later
        </button>
      </div>
    </ModalFrame>
  );
}
