import type { Actions } from "../../flows/actions";
import type { State } from "../../state/model";
import { packageResultLine } from "../../texts/support";
import { SettingInfo } from "./SettingInfo";

export function SupportTab({ s, a }: { s: State; a: Actions }) {
  return (
    <>
      <div className="installer-update-setting">
        <SettingInfo name="Support package">
          <span className="setting-desc">
            Create a diagnostic ZIP with logs, installation checks, mods and all stored job files to attach to a
            Rovendal support ticket.
          </span>
          {s.packageResult && (
            <span className="installer-update-message" role="status">
              {packageResultLine(s.packageResult)}
            </span>
          )}
          {s.diagnosticError !== "" && !s.preflight && (
            <span className="installer-update-message" role="alert">
              {s.diagnosticError}
            </span>
          )}
        </SettingInfo>
        {s.packageResult && (
          <button type="button" className="btn btn-secondary game-log-button" onClick={a.revealSupportPackage}>
            Show in folder
          </button>
        )}
        <button
          type="button"
          className="btn btn-secondary game-log-button"
          disabled={s.diagnosticBusy !== null}
          onClick={a.startSupportPackage}
        >
          {s.diagnosticBusy === "checking" ? "Checking..." : "Create package"}
        </button>
      </div>
      <div className="settings-divider" />
      <div className="installer-update-setting">
        <SettingInfo name="Diagnostics">
          <span className="setting-desc">Open the folder containing rovendal.log and archived logs.</span>
          {s.supportMessage !== "" && (
            <span className="installer-update-message" role="alert">
              {s.supportMessage}
            </span>
          )}
        </SettingInfo>
        <button type="button" className="btn btn-secondary game-log-button" onClick={a.openLogsFolder}>
          Open logs folder
        </button>
        <button
          type="button"
          className="btn btn-danger game-log-button"
          disabled={s.deletingJobs}
          onClick={a.deleteStoredJobs}
        >
          {s.deletingJobs ? "Deleting..." : "Delete stored jobs"}
        </button>
      </div>
    </>
  );
}
