import type { Actions } from "../flows/actions";
import type { Derived } from "../state/derived";
import type { State } from "../state/model";
import { GAME_NAMES } from "../texts/mainCard";
import { RollbackConfirmModal, TesterModeModal, UninstallConfirmModal } from "./modals/ConfirmModals";
import { GameLogLocationModal, type PickerRow } from "./modals/GameLogLocationModal";
import { LegacyMigrationModal } from "./modals/LegacyMigrationModal";
import { ManagerUpdateModal } from "./modals/ManagerUpdateModal";
import { SupportPackageModal } from "./modals/SupportPackageModal";

function pickerRows(s: State): PickerRow[] {
  const rows: PickerRow[] = [];
  if (s.autoDetected.ets2 && !s.gameLogs.ets2.exists) {
    rows.push({ id: "eut2", name: GAME_NAMES.ets2, entry: s.gameLogs.ets2 });
  }
  if (s.autoDetected.ats && !s.gameLogs.ats.exists) {
    rows.push({ id: "ats", name: GAME_NAMES.ats, entry: s.gameLogs.ats });
  }
  return rows;
}

/** Every open dialog, always in this order, so that a later one covers an earlier one. */
export function Dialogs({ s, d, a }: { s: State; d: Derived; a: Actions }) {
  return (
    <>
      {s.managerUpdateOpen && s.pendingManagerUpdate && (
        <ManagerUpdateModal
          version={s.pendingManagerUpdate.version}
          message={s.managerMessage}
          busy={s.managerBusy}
          onRestart={a.applyManagerUpdate}
          onLater={a.closeManagerUpdate}
        />
      )}
      {s.preflight && (
        <SupportPackageModal
          preflight={s.preflight}
          staleLogsAccepted={s.staleLogsAccepted}
          busy={s.diagnosticBusy}
          error={s.diagnosticError}
          onSave={a.saveSupportPackage}
          onCreateAnyway={a.acceptStaleLogs}
          onClose={a.closeSupportPackage}
        />
      )}
      {s.gameLogPromptOpen && (
        <GameLogLocationModal
          location={s.platformInfo.game_log_location}
          rows={pickerRows(s)}
          busy={s.gameLogBusy}
          error={s.gameLogError}
          complete={d.gameLogsComplete}
          onChoose={a.chooseGameLog}
          onClose={a.closeGameLogPrompt}
        />
      )}
      {s.migrationOpen && (
        <LegacyMigrationModal
          release={s.release}
          migrating={s.migrating}
          hasGamePath={!d.noGamePath}
          runningGames={s.runningGames}
          folderError={s.folderError}
          onSelectFolder={a.browseGameFolder}
          onConfirm={a.runMigration}
          onClose={a.closeMigration}
        />
      )}
      {s.rollbackConfirmOpen && s.rollbackInfo && (
        <RollbackConfirmModal info={s.rollbackInfo} onConfirm={a.runRollback} onCancel={a.closeRollback} />
      )}
      {s.testerConfirmOpen && (
        <TesterModeModal testerMode={s.testerMode} onConfirm={a.flipTesterMode} onCancel={a.closeTesterConfirm} />
      )}
      {s.uninstallConfirmOpen && <UninstallConfirmModal onConfirm={a.runUninstall} onCancel={a.closeUninstall} />}
    </>
  );
}
