import type { RollbackInfo } from "../../api/types";
import { CodeIcon, RollbackIcon, WarningIcon } from "../icons";
import { ModalFrame } from "./ModalFrame";

export function RollbackConfirmModal({
  info,
  onConfirm,
  onCancel,
}: {
  info: RollbackInfo;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  return (
    <ModalFrame icon={<RollbackIcon />} iconClass="rollback-icon" title={`Roll back to v${info.version}?`}>
      <p className="modal-body">
        This restores the files saved immediately before Rovendal v{info.replaced_version} was installed. The
        snapshot is verified and restored as one transaction.
      </p>
      <p className="modal-body modal-body-note">
        The snapshot is consumed after a successful rollback. Automatic updates will skip v{info.replaced_version},
        while newer releases will remain eligible.
      </p>
      <div className="modal-actions">
        <button type="button" className="btn btn-primary" onClick={onConfirm}>
          Restore v{info.version}
        </button>
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </ModalFrame>
  );
}

export function UninstallConfirmModal({ onConfirm, onCancel }: { onConfirm: () => void; onCancel: () => void }) {
  return (
    <ModalFrame icon={<WarningIcon />} title="Uninstall Rovendal?">
      <p className="modal-body">
        This removes Rovendal files, managed game DLLs, logs, rollback data, startup registration, and saved
        Manager settings.
      </p>
      <p className="modal-body modal-body-note">
        Euro Truck Simulator 2, American Truck Simulator, game saves, and game settings are not removed. Rovendal
        Manager stays installed so Rovendal can be installed again later.
      </p>
      <div className="modal-actions">
        <button type="button" className="btn btn-danger" onClick={onConfirm}>
          Uninstall Rovendal
        </button>
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </ModalFrame>
  );
}

export function TesterModeModal({
  testerMode,
  onConfirm,
  onCancel,
}: {
  testerMode: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const verb = testerMode ? "Disable" : "Enable";
  return (
    <ModalFrame
      icon={<CodeIcon />}
      iconClass="rollback-icon"
      title={`${verb} testers/developer mode?`}
      titleId="developer-mode-title"
    >
      <p className="modal-body">Are you sure you want to {verb.toLowerCase()} testers/developer mode?</p>
      <div className="modal-actions">
        <button type="button" className="btn btn-primary" onClick={onConfirm}>
          {verb}
        </button>
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </ModalFrame>
  );
}
