import type { ReactNode } from "react";

export function SettingInfo({ name, children }: { name: string; children?: ReactNode }) {
  return (
    <div className="setting-info">
      <span className="setting-name">{name}</span>
      {children}
    </div>
  );
}
