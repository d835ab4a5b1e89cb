// The framework operations the page uses: window, dialogs, paths, opener and clipboard.
import { invoke } from "./transport";
import { listen, type Unlisten } from "./events";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export const appWindow = {
  show: () => invoke<null>("plugin:window|show", { label: "main" }).then(() => undefined),
  setFocus: () => invoke<null>("plugin:window|set_focus", { label: "main" }).then(() => undefined),
  /** Calls the handler with true when the window gains the focus and false when it loses it. */
  onFocusChanged: (handler: (focused: boolean) => void): Promise<Unlisten> =>
    listen<boolean>("window-focus-changed", handler),
};

export const dialog = {
  /** One file or one folder; null when the user cancels. */
  open: (options: OpenDialogOptions) =>
    invoke<string | null>("plugin:dialog|open", { multiple: false, directory: false, ...options }),
  save: (options: SaveDialogOptions) => invoke<string | null>("plugin:dialog|save", options),
  /** Native yes/no question; true only for yes. */
  confirm: (message: string, title = "Rovendal Manager") =>
    invoke<boolean>("plugin:dialog|confirm", { message, title, kind: "warning" }).then(
      (answer) => answer === true,
    ),
};

export const paths = {
  desktopDir: () => invoke<string>("plugin:path|resolve_directory", { directory: "Desktop" }),
  join: (...parts: string[]) => invoke<string>("plugin:path|join", { paths: parts }),
};

export const opener = {
  openUrl: (url: string) => invoke<null>("plugin:opener|open_url", { url }).then(() => undefined),
};

export const clipboard = {
  writeText: (text: string) => navigator.clipboard.writeText(text),
};
