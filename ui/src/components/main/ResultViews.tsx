import { CheckIcon } from "../icons";

export function InstallingView({ statusText, progress }: { statusText: string; progress: number }) {
  const percent = Math.max(0, Math.min(100, progress));
  return (
    <div className="state-installing">
      <p className="installing-status">{statusText}</p>
      <div className="progress-track">
        <div className="progress-fill" style={{ width: `${percent}%` }} />
        <div className="progress-glow" style={{ left: `${percent}%` }} />
      </div>
      <span className="progress-pct">{Math.round(progress)}%</span>
    </div>
  );
}

export function SuccessView({ title, message, onDone }: { title: string; message: string; onDone: () => void }) {
  return (
    <div className="state-success">
      <div className="success-icon">
        <CheckIcon />
      </div>
      <h2 className="success-title">{title}</h2>
      <p className="success-sub">{message}</p>
      <button type="button" className="btn btn-secondary" onClick={onDone}>
        Done
      </button>
    </div>
  );
}

export function ErrorView({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div className="state-error">
      <div className="error-icon">!</div>
      <p className="error-msg">{message}</p>
      <button type="button" className="btn btn-secondary" onClick={onRetry}>
        Retry
      </button>
    </div>
  );
}
