export { invoke, commandBase } from "./transport";
export { listen, installEventEntry, dispatchEvent, listenerCount } from "./events";
export type { Unlisten, EventHandler } from "./events";
export { appWindow, dialog, paths, opener, clipboard } from "./native";
export type { DialogFilter, OpenDialogOptions, SaveDialogOptions } from "./native";
