import type { Actions } from "../../flows/actions";
import type { Derived } from "../../state/derived";
import type { SettingsTab, State } from "../../state/model";
import { ChevronLeftIcon } from "../icons";
import { AccountTab } from "./AccountTab";
import { GameLogsTab } from "./GameLogsTab";
import { GeneralTab } from "./GeneralTab";
import { SupportTab } from "./SupportTab";
import { TrackerTab } from "./TrackerTab";
import { UpdatesTab } from "./UpdatesTab";

const TABS: { id: SettingsTab; label: string; testerOnly?: boolean }[] = [
  { id: "general", label: "General" },
  { id: "account", label: "Account", testerOnly: true },
  { id: "updates", label: "Updates" },
  { id: "tracker", label: "Tracker" },
  { id: "logs", label: "Game logs" },
  { id: "support", label: "Support" },
];

function TabPanel({ s, d, a }: { s: State; d: Derived; a: Actions }) {
  switch (s.settingsTab) {
    case "general":
      return (
        <GeneralTab
          settings={s.installerSettings}
          error={s.generalSettingsError}
          onAutoUpdate={a.toggleAutoUpdate}
          onRunOnStartup={a.toggleRunOnStartup}
          onMinimise={a.toggleMinimiseOnStartup}
        />
      );
    case "account":
      return <AccountTab s={s} a={a} />;
    case "updates":
      return <UpdatesTab s={s} d={d} a={a} />;
    case "tracker":
      return (
        <TrackerTab
          view={s.trackerSettings}
          busy={s.featureBusy}
          error={s.trackerSettingsError}
          onToggle={a.toggleTrackerFeature}
        />
      );
    case "logs":
      return (
        <GameLogsTab
          location={s.platformInfo.game_log_location}
          ets2={s.gameLogs.ets2}
          ats={s.gameLogs.ats}
          busy={s.gameLogBusy}
          error={s.gameLogError}
          onChoose={a.chooseGameLog}
          onReset={a.resetGameLog}
        />
      );
    case "support":
      return <SupportTab s={s} a={a} />;
  }
}

export function SettingsView({ s, d, a }: { s: State; d: Derived; a: Actions }) {
  const tabs = TABS.filter((tab) => !tab.testerOnly || s.testerMode);
  const current = s.settingsTab;
  return (
    <div className="state-settings">
      <div className="settings-header">
        <button type="button" className="back-btn" aria-label="Back" onClick={a.closeSettings}>
          <ChevronLeftIcon />
        </button>
        <h2 className="settings-title">Settings</h2>
      </div>
      <div className="settings-tabs" role="tablist" aria-label="Settings sections">
        {tabs.map((tab) => (
          <button
            key={tab.id}
            id={`settings-tab-${tab.id}`}
            type="button"
            role="tab"
            aria-selected={tab.id === current}
            aria-controls={`settings-panel-${tab.id}`}
            className={tab.id === current ? "settings-tab active" : "settings-tab"}
            onClick={() => a.selectTab(tab.id)}
          >
            {tab.label}
          </button>
        ))}
      </div>
      <div className="settings-content">
        <div
          key={current}
          className={current === "tracker" ? "settings-list settings-panel-tracker" : "settings-list"}
          role="tabpanel"
          id={`settings-panel-${current}`}
          aria-labelledby={`settings-tab-${current}`}
        >
          <TabPanel s={s} d={d} a={a} />
        </div>
      </div>
    </div>
  );
}
