import { Fragment } from "react";
import type { InstallerSettings } from "../../api/types";
import { SettingInfo } from "./SettingInfo";
import { Toggle } from "./Toggle";

interface Props {
  settings: InstallerSettings;
  error: string;
  onAutoUpdate: () => void;
  onRunOnStartup: () => void;
  onMinimise: () => void;
}

export function GeneralTab({ settings, error, onAutoUpdate, onRunOnStartup, onMinimise }: Props) {
  const auto = settings.auto_update;
  const rows = [
    {
      name: "Auto-update",
      desc: "Automatically prepare Manager updates and install Rovendal updates in the background",
      on: auto,
      dependent: false,
      onToggle: onAutoUpdate,
    },
    {
      name: "Run on startup",
      desc: "Launch in the background when Windows starts",
      on: settings.run_on_startup && auto,
      dependent: true,
      onToggle: onRunOnStartup,
    },
    {
      name: "Minimise on startup",
      desc: "Start hidden in the system tray when Windows launches",
      on: settings.minimise_on_startup && auto,
      dependent: true,
      onToggle: onMinimise,
    },
  ];
  return (
    <>
      {rows.map((row, index) => {
        const disabled = row.dependent && !auto;
        return (
          <Fragment key={row.name}>
            {index > 0 && <div className="settings-divider" />}
            <div className={disabled ? "setting-row disabled" : "setting-row"}>
              <SettingInfo name={row.name}>
                <span className="setting-desc">
                  {row.desc}
                  {disabled && <span className="setting-note"> — requires auto-update</span>}
                </span>
              </SettingInfo>
              <Toggle on={row.on} disabled={disabled} label={row.name} onToggle={row.onToggle} />
            </div>
          </Fragment>
        );
      })}
      {error !== "" && (
        <p className="game-log-error settings-log-error" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
