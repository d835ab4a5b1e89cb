import type { InstalledMetadata, RollbackInfo } from "../../api/types";

interface Props {
  kind: "update" | "installed" | "not-installed";
  title: string;
  line: string;
  installed: InstalledMetadata | null;
  rollbackInfo: RollbackInfo | null;
}

export function ManagerStatus({ kind, title, line, installed, rollbackInfo }: Props) {
  return (
    <div className="manager-status">
      <div className={`manager-status-icon ${kind}`} aria-hidden="true">
        <span className="status-dot" />
      </div>
      <div className="manager-status-text">
        <h2 className="manager-status-title">{title}</h2>
        <p className="manager-status-sub">{line}</p>
      </div>
      {installed && (
        <div className="manager-status-pills">
          <span className="status-branch">{installed.branch}</span>
          {rollbackInfo && <span className="rollback-pill">Rollback: v{rollbackInfo.version}</span>}
        </div>
      )}
    </div>
  );
}
