import type { GameLogId, GameLogPath } from "../../api/types";
import { DocumentIcon } from "../icons";
import { ModalFrame } from "./ModalFrame";

export interface PickerRow {
  id: GameLogId;
  name: string;
  entry: GameLogPath;
}

function GameLogPickerRow({ row, busy, onChoose }: { row: PickerRow; busy: boolean; onChoose: (id: GameLogId) => void }) {
  return (
    <div className="game-log-picker-row">
      <div className="game-log-picker-info">
        {row.name}
        <small className="game-log-path">{row.entry.path ?? "game.log.txt was not found"}</small>
      </div>
      <button type="button" className="btn btn-secondary game-log-button" disabled={busy} onClick={() => onChoose(row.id)}>
        {busy ? "Opening..." : "Select file"}
      </button>
    </div>
  );
}

interface Props {
  location: string;
  rows: PickerRow[];
  busy: GameLogId | null;
  error: string;
  complete: boolean;
  onChoose: (id: GameLogId) => void;
  onClose: () => void;
}

export function GameLogLocationModal({ location, rows, busy, error, complete, onChoose, onClose }: Props) {
  return (
    <ModalFrame icon={<DocumentIcon />} modalClass="game-log-modal" title="Game log location needed">
      <p className="modal-body">
        {`Rovendal could not find one or more game logs in ${location}. Select the matching game.log.txt now, or configure it later in Settings.`}
      </p>
      <div className="game-log-modal-list">
        {rows.map((row) => (
          <GameLogPickerRow key={row.id} row={row} busy={busy === row.id} onChoose={onChoose} />
        ))}
      </div>
      {error !== "" && <p className="game-log-error">{error}</p>}
      <div className="modal-actions">
        <button type="button" className="btn btn-primary" disabled={busy !== null || !complete} onClick={onClose}>
          Save &amp; Close
        </button>
        <button type="button" className="btn btn-secondary" disabled={busy !== null} onClick={onClose}>
          Not Now
        </button>
      </div>
    </ModalFrame>
  );
}
