import type { ReactNode } from "react";

interface Props {
  icon: ReactNode;
  iconClass?: string;
  modalClass?: string;
  title: string;
  titleId?: string;
  children: ReactNode;
}

/** The frame every dialog shares. It closes only through its own buttons. */
export function ModalFrame({ icon, iconClass, modalClass, title, titleId, children }: Props) {
  return (
    <div className="modal-overlay">
      <div
        className={modalClass ? `modal ${modalClass}` : "modal"}
        role="dialog"
        aria-modal="true"
        {...(titleId ? { "aria-labelledby": titleId } : { "aria-label": title })}
      >
        <div className={iconClass ? `modal-icon ${iconClass}` : "modal-icon"}>{icon}</div>
        <h2 className="modal-title" id={titleId}>
          {title}
        </h2>
        {children}
      </div>
    </div>
  );
}
