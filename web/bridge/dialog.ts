// "plugin:dialog|…": the host's native file chooser. What the user picks joins the fs scope.
import { ipcInvoke } from "./ipcCall";

export interface DialogFilter {
  name: string;
  extensions: string[];
}
export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: DialogFilter[];
  title?: string;
}
export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  recursive?: boolean;
  defaultPath?: string;
  title?: string;
  filters?: DialogFilter[];
}

// The chosen path, or null when the user cancelled.
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return ipcInvoke<string | null>("plugin:dialog|save", { options });
}

// One path (several with `multiple`), or null when cancelled.
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return ipcInvoke<string | string[] | null>("plugin:dialog|open", { options });
}
