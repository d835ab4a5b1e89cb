import type { ButtonStates } from "../../texts/mainCard";
import { DownloadIcon, RollbackIcon, TrashIcon } from "../icons";

interface Props {
  label: string;
  states: ButtonStates;
  onInstall: () => void;
  onRollback: () => void;
  onUninstall: () => void;
}

export function ActionButtons({ label, states, onInstall, onRollback, onUninstall }: Props) {
  return (
    <div className="actions">
      <button
        type="button"
        className={states.mainSecondary ? "btn btn-secondary" : "btn btn-primary"}
        disabled={states.mainDisabled}
        onClick={onInstall}
      >
        <DownloadIcon />
        {label}
      </button>
      {states.showRollback && (
        <button type="button" className="btn btn-rollback" disabled={states.sideDisabled} onClick={onRollback}>
          <RollbackIcon />
          Roll back
        </button>
      )}
      {states.showUninstall && (
        <button type="button" className="btn btn-danger" disabled={states.sideDisabled} onClick={onUninstall}>
          <TrashIcon />
          Uninstall
        </button>
      )}
    </div>
  );
}
