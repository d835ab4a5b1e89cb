import type { GameCompatibility, GameKey } from "../../api/types";
import { GAMES } from "../../state/derived";
import type { State } from "../../state/model";
import { GAME_NAMES } from "../../texts/mainCard";

export function GameRuntimeBadge({ entry, path }: { entry: GameCompatibility | undefined; path: string | null }) {
  if (!entry || entry.status !== "invalid" || (entry.path ?? null) !== (path ?? null)) return null;
  return (
    <div className="game-runtime unsupported">
      {!entry.runtime && <span className="runtime-badge">Not recognised</span>}
      {entry.reason && <span className="runtime-reason">{entry.reason}</span>}
    </div>
  );
}

interface FieldProps {
  game: GameKey;
  path: string | null;
  autoDetected: boolean;
  compatibility: GameCompatibility | undefined;
  onChange: (game: GameKey, text: string) => void;
  onBrowse: (game: GameKey) => void;
}

function GamePathField({ game, path, autoDetected, compatibility, onChange, onBrowse }: FieldProps) {
  const inputId = `game-path-${game}`;
  return (
    <div className="game-path-field">
      <label className="game-path-label" htmlFor={inputId}>
        {GAME_NAMES[game]}
        {autoDetected ? (
          <span className="detected-badge">Auto-detected</span>
        ) : !path ? (
          <span className="missing-badge">Not found</span>
        ) : null}
      </label>
      <input
        id={inputId}
        className="game-path-input"
        type="text"
        spellCheck={false}
        placeholder="Game not found — paste path here"
        value={path ?? ""}
        onChange={(event) => onChange(game, event.target.value)}
      />
      <button type="button" className="btn btn-secondary game-log-button" onClick={() => onBrowse(game)}>
        Browse for folder
      </button>
      <GameRuntimeBadge entry={compatibility} path={path} />
    </div>
  );
}

interface Props {
  s: State;
  onChange: (game: GameKey, text: string) => void;
  onBrowse: (game: GameKey) => void;
}

export function GameFolders({ s, onChange, onBrowse }: Props) {
  return (
    <div className="game-paths manager-games">
      {GAMES.map((game) => (
        <GamePathField
          key={game}
          game={game}
          path={s.gamePaths[game]}
          autoDetected={s.autoDetected[game]}
          compatibility={s.compatibility?.[game]}
          onChange={onChange}
          onBrowse={onBrowse}
        />
      ))}
    </div>
  );
}
