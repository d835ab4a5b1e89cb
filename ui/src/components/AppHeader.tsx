import type { State } from "../state/model";
import { GearIcon } from "./icons";

interface Props {
  view: State["view"];
  releaseVersion: string | null;
  settingsOpen: boolean;
  onToggleSettings: () => void;
}

export function AppHeader({ view, releaseVersion, settingsOpen, onToggleSettings }: Props) {
  return (
    <header className="header" data-drag-region="">
      <div className="logo-wrap">
        <img className="logo-mark" src="/rovendal-logo-mark-full-color.png" alt="Rovendal" />
        <div className="logo-text">
          <span className="logo-name">Rovendal</span>
          <span className="logo-sub">Manager</span>
        </div>
      </div>
      <div className="header-right">
        {view === "loading" ? (
          <span className="badge-loading">
            <span className="pulse-dot" />
            Connecting...
          </span>
        ) : releaseVersion !== null ? (
          <span className="badge-version">v{releaseVersion}</span>
        ) : null}
        <button
          type="button"
          className={settingsOpen ? "settings-btn active" : "settings-btn"}
          title="Settings"
          aria-label="Settings"
          onClick={onToggleSettings}
        >
          <GearIcon />
        </button>
      </div>
    </header>
  );
}
