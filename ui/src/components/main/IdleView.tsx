import type { Actions } from "../../flows/actions";
import type { Derived } from "../../state/derived";
import type { State } from "../../state/model";
import { buttonStates, mainButtonLabel, statusLine, statusTitle } from "../../texts/mainCard";
import { ActionButtons } from "./ActionButtons";
import { GameFolders } from "./GameFolders";
import { ManagerStatus } from "./ManagerStatus";
import { ReleaseProblemBox } from "./ReleaseProblemBox";
import { Warnings } from "./Warnings";

export function IdleView({ s, d, a }: { s: State; d: Derived; a: Actions }) {
  const kind = d.updateAvailable ? "update" : d.isInstalled ? "installed" : "not-installed";
  return (
    <div className={s.releaseProblem ? "state-idle has-release-problem" : "state-idle"}>
      <ManagerStatus
        kind={kind}
        title={statusTitle(s, d)}
        line={statusLine(s, d)}
        installed={s.installed}
        rollbackInfo={s.rollbackInfo}
      />
      <div className="divider" />
      <div className="manager-section-heading">
        <h3 className="manager-section-title">Games</h3>
        <span className="manager-section-desc">Rovendal is installed into each game folder listed here.</span>
      </div>
      {s.folderError !== "" && (
        <p className="error-msg" role="alert">
          {s.folderError}
        </p>
      )}
      <GameFolders s={s} onChange={a.setGamePath} onBrowse={a.browseGameFolder} />
      <div className="divider" />
      <Warnings
        legacyInstalled={s.legacyInstalled}
        runningGames={s.runningGames}
        noGamePath={d.noGamePath}
        onUpdateLegacy={a.openMigration}
      />
      {s.releaseProblem && (
        <ReleaseProblemBox problem={s.releaseProblem} loading={s.view === "loading"} onRetry={a.retryRelease} />
      )}
      <ActionButtons
        label={mainButtonLabel(s, d)}
        states={buttonStates(s, d)}
        onInstall={a.runInstall}
        onRollback={a.openRollback}
        onUninstall={a.openUninstall}
      />
    </div>
  );
}
