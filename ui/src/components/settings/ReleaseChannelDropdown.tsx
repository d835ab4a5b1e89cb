import type { BranchInfo } from "../../api/types";
import { branchColour } from "../../texts/release";
import { CheckIcon, ChevronDownIcon } from "../icons";

/** Branch colours live in the style sheet; the markup names one by its hex digits. */
const colourKey = (code: string | null | undefined) => branchColour(code).slice(1).toLowerCase();

interface Props {
  branches: BranchInfo[];
  selected: BranchInfo | null;
  open: boolean;
  disabled: boolean;
  onToggle: () => void;
  onChoose: (branch: BranchInfo) => void;
}

export function ReleaseChannelDropdown({ branches, selected, open, disabled, onToggle, onChoose }: Props) {
  return (
    <div className="field settings-channel-field">
      <label className="field-label" htmlFor="release-channel">
        Release channel
      </label>
      <div className="dropdown-wrap">
        <button
          id="release-channel"
          type="button"
          className="dropdown-trigger"
          disabled={disabled}
          aria-haspopup="listbox"
          aria-expanded={open}
          onClick={onToggle}
        >
          <span className="dropdown-selected">
            <span className="branch-dot" data-colour={colourKey(selected?.code)} />
            {selected ? selected.name : "Select branch"}
          </span>
          <ChevronDownIcon className={open ? "chevron open" : "chevron"} />
        </button>
        {open && (
          <div className="dropdown-menu" role="listbox">
            {branches.map((branch) => {
              const active = branch.code === selected?.code;
              const available = branch.latest_version != null;
              const classes = ["dropdown-item", active && "active", !available && "disabled-item"];
              return (
                <button
                  key={branch.code}
                  type="button"
                  role="option"
                  aria-selected={active}
                  className={classes.filter(Boolean).join(" ")}
                  disabled={!available}
                  onClick={() => onChoose(branch)}
                >
                  <span className="branch-dot" data-colour={colourKey(branch.code)} />
                  <span className="dropdown-item-content">
                    <span className="dropdown-item-name">
                      {branch.name}
                      {available ? (
                        <span className="branch-version">v{branch.latest_version}</span>
                      ) : (
                        <span className="branch-unavailable">unavailable</span>
                      )}
                    </span>
                    <span className="dropdown-item-desc">{branch.description}</span>
                  </span>
                  {active && <CheckIcon className="check" />}
                </button>
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
