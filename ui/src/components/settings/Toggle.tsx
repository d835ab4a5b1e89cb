interface Props {
  on: boolean;
  disabled?: boolean;
  label: string;
  onToggle: () => void;
}

export function Toggle({ on, disabled, label, onToggle }: Props) {
  return (
    <button
      type="button"
      className={on ? "toggle on" : "toggle"}
      role="switch"
      aria-checked={on}
      aria-label={label}
      disabled={disabled}
      onClick={onToggle}
    >
      <span className="toggle-thumb" />
    </button>
  );
}
