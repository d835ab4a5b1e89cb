import type { GameLogId, GameLogPath } from "../../api/types";
import { gameLogStatus } from "../../texts/settings";

interface RowProps {
  id: GameLogId;
  name: string;
  entry: GameLogPath;
  busy: boolean;
  onChoose: (id: GameLogId) => void;
  onReset: (id: GameLogId) => void;
}

function GameLogSettingRow({ id, name, entry, busy, onChoose, onReset }: RowProps) {
  const status = gameLogStatus(entry);
  return (
    <div className="game-log-setting-row">
      <div className="game-log-setting-header">
        <span className="setting-name">{name}</span>
        <span className={`game-log-status ${status.valid ? "valid" : "missing"}`}>{status.label}</span>
      </div>
      <span className="game-log-path">{entry.path ?? "No game.log.txt found in the standard Documents location"}</span>
      <div className="game-log-actions">
        <button type="button" className="btn btn-secondary game-log-button" disabled={busy} onClick={() => onChoose(id)}>
          {busy ? "Opening..." : entry.path ? "Change file" : "Select file"}
        </button>
        {entry.source === "custom" && (
          <button type="button" className="game-log-reset" disabled={busy} onClick={() => onReset(id)}>
            Use automatic
          </button>
        )}
      </div>
    </div>
  );
}

interface Props {
  location: string;
  ets2: GameLogPath;
  ats: GameLogPath;
  busy: GameLogId | null;
  error: string;
  onChoose: (id: GameLogId) => void;
  onReset: (id: GameLogId) => void;
}

export function GameLogsTab({ location, ets2, ats, busy, error, onChoose, onReset }: Props) {
  return (
    <>
      <div className="settings-section-heading">
        <span className="setting-name">Game log files</span>
        <span className="setting-desc">{`Standard locations in ${location} are detected automatically.`}</span>
      </div>
      <GameLogSettingRow id="eut2" name="Euro Truck Simulator 2" entry={ets2} busy={busy === "eut2"} onChoose={onChoose} onReset={onReset} />
      <div className="settings-divider" />
      <GameLogSettingRow id="ats" name="American Truck Simulator" entry={ats} busy={busy === "ats"} onChoose={onChoose} onReset={onReset} />
      {error !== "" && <p className="game-log-error settings-log-error">{error}</p>}
    </>
  );
}
