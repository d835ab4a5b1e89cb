import { Fragment } from "react";
import type { GameKey, TrackerFeature, TrackerSettingsView } from "../../api/types";
import { GAMES } from "../../state/derived";
import { GAME_NAMES } from "../../texts/mainCard";
import { SettingInfo } from "./SettingInfo";
import { Toggle } from "./Toggle";

const FEATURES: { id: TrackerFeature; name: string; desc: string }[] = [
  { id: "overlay", name: "UI overlay", desc: "Show the Rovendal overlay in game" },
  { id: "discord_rpc", name: "Discord Rich Presence", desc: "Show your Rovendal activity on your Discord profile" },
];

interface Props {
  view: TrackerSettingsView | null;
  busy: string | null;
  error: string;
  onToggle: (game: GameKey, feature: TrackerFeature) => void;
}

export function TrackerTab({ view, busy, error, onToggle }: Props) {
  return (
    <>
      {view && (
        <>
          <div className="settings-section-heading">
            <span className="setting-name">Tracker features</span>
            <span className="setting-desc">Changes apply the next time the game starts.</span>
          </div>
          {GAMES.map((game, index) => (
            <Fragment key={game}>
              {index > 0 && <div className="settings-divider" />}
              <div className="tracker-feature-game">
                <span className="tracker-feature-game-name">{GAME_NAMES[game]}</span>
                {FEATURES.map((feature) => (
                  <div key={feature.id} className="setting-row tracker-feature-row">
                    <SettingInfo name={feature.name}>
                      <span className="setting-desc">{feature.desc}</span>
                    </SettingInfo>
                    <Toggle
                      on={!!view.settings?.[game]?.[feature.id]}
                      disabled={busy === `${game}.${feature.id}`}
                      label={`${feature.name} for ${GAME_NAMES[game]}`}
                      onToggle={() => onToggle(game, feature.id)}
                    />
                  </div>
                ))}
              </div>
            </Fragment>
          ))}
          {view.problem && (
            <p className="game-log-error settings-log-error">{`${view.problem} Changing a setting will replace it.`}</p>
          )}
        </>
      )}
      {error !== "" && (
        <p className="game-log-error settings-log-error" role="alert">
          {error}
        </p>
      )}
      {!view && error === "" && <p className="settings-empty">Install Rovendal to change tracker features.</p>}
    </>
  );
}
