import type { Actions } from "../../flows/actions";
import type { Derived } from "../../state/derived";
import type { State } from "../../state/model";
import { showViewUpdate, trackerInstalledLine, trackerStatusLine } from "../../texts/settings";
import { ReleaseChannelDropdown } from "./ReleaseChannelDropdown";
import { SettingInfo } from "./SettingInfo";

export function UpdatesTab({ s, d, a }: { s: State; d: Derived; a: Actions }) {
  const status = trackerStatusLine(s, d);
  return (
    <>
      {s.testerMode && (
        <>
          <ReleaseChannelDropdown
            branches={s.branches}
            selected={s.selectedBranch}
            open={s.branchMenuOpen}
            disabled={s.view !== "idle"}
            onToggle={a.toggleBranchMenu}
            onChoose={a.chooseBranch}
          />
          <div className="settings-divider" />
        </>
      )}
      <div className="installer-update-setting">
        <SettingInfo name="Rovendal Manager">
          <span className="setting-desc">
            Installed version {s.installerVersion ? `v${s.installerVersion}` : "unknown"}
          </span>
          {s.managerMessage !== "" && <span className="installer-update-message">{s.managerMessage}</span>}
        </SettingInfo>
        <button
          type="button"
          className="btn btn-secondary game-log-button"
          disabled={s.managerBusy}
          onClick={a.checkManagerUpdate}
        >
          {s.managerBusy ? "Checking..." : "Check for updates"}
        </button>
      </div>
      <div className="settings-divider" />
      <div className="installer-update-setting">
        <SettingInfo name="Rovendal Tracker">
          <span className="setting-desc">{trackerInstalledLine(s)}</span>
          <span className="installer-update-message" role="status" aria-live="polite">
            {status}
          </span>
        </SettingInfo>
        <button
          type="button"
          className="btn btn-secondary game-log-button"
          disabled={s.trackerCheckBusy || s.view !== "idle"}
          onClick={a.checkTrackerUpdates}
        >
          {s.trackerCheckBusy ? "Checking..." : "Check for updates"}
        </button>
        {showViewUpdate(s, d) && (
          <button type="button" className="btn btn-secondary game-log-button" onClick={a.viewUpdate}>
            View update
          </button>
        )}
      </div>
    </>
  );
}
