import { runningGamesWarning } from "../../texts/mainCard";
import { InfoIcon, WarningIcon } from "../icons";

interface Props {
  legacyInstalled: boolean;
  runningGames: string[];
  noGamePath: boolean;
  onUpdateLegacy: () => void;
}

export function Warnings({ legacyInstalled, runningGames, noGamePath, onUpdateLegacy }: Props) {
  return (
    <>
      {legacyInstalled && (
        <div className="v1-warning">
          <InfoIcon />
          <span>An older version of Rovendal is installed — please update to continue.</span>
          <button type="button" className="v1-warning-btn" onClick={onUpdateLegacy}>
            Update now
          </button>
        </div>
      )}
      {runningGames.length > 0 && (
        <div className="game-warning">
          <WarningIcon />
          <span>{runningGamesWarning(runningGames)}</span>
        </div>
      )}
      {noGamePath && runningGames.length === 0 && !legacyInstalled && (
        <div className="game-warning">
          <WarningIcon />
          <span>Please enter at least one game path to continue.</span>
        </div>
      )}
    </>
  );
}
