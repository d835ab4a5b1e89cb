import type { ReleaseProblem } from "../../state/model";

interface Props {
  problem: ReleaseProblem;
  loading: boolean;
  onRetry: () => void;
}

export function ReleaseProblemBox({ problem, loading, onRetry }: Props) {
  return (
    <div className="release-problem" role="alert">
      <strong>{problem.title}</strong>
      <p>{problem.message}</p>
      <details>
        <summary>Technical details</summary>
        <p>{problem.details}</p>
      </details>
      <button type="button" className="btn btn-secondary" disabled={loading} onClick={onRetry}>
        {problem.actionLabel}
      </button>
    </div>
  );
}
