// "plugin:path|…": the host's folders and path text operations.
import { ipcInvoke } from "./ipcCall";

// The directory codes the host resolves (`baseDir` of the fs calls, `directory` here).
export const BaseDirectory = {
  Audio: 1,
  Cache: 2,
  Config: 3,
  Data: 4,
  LocalData: 5,
  Document: 6,
  Download: 7,
  Picture: 8,
  Public: 9,
  Video: 10,
  Resource: 11,
  Temp: 12,
  AppConfig: 13,
  AppData: 14,
  AppLocalData: 15,
  AppCache: 16,
  AppLog: 17,
  Desktop: 18,
  Executable: 19,
  Font: 20,
  Home: 21,
  Runtime: 22,
  Template: 23,
} as const;
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory];

export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
  return ipcInvoke<string>("plugin:path|resolve_directory", path === undefined ? { directory } : { directory, path });
}
export const appCacheDir = () => resolveDirectory(BaseDirectory.AppCache);
export const downloadDir = () => resolveDirectory(BaseDirectory.Download);

export function join(...paths: string[]): Promise<string> {
  return ipcInvoke<string>("plugin:path|join", { paths });
}
export function normalize(path: string): Promise<string> {
  return ipcInvoke<string>("plugin:path|normalize", { path });
}
export function resolve(...paths: string[]): Promise<string> {
  return ipcInvoke<string>("plugin:path|resolve", { paths });
}
export function basename(path: string, ext?: string): Promise<string> {
  return ipcInvoke<string>("plugin:path|basename", ext === undefined ? { path } : { path, ext });
}
export function dirname(path: string): Promise<string> {
  return ipcInvoke<string>("plugin:path|dirname", { path });
}
export function extname(path: string): Promise<string> {
  return ipcInvoke<string>("plugin:path|extname", { path });
}
export function isAbsolute(path: string): Promise<boolean> {
  return ipcInvoke<boolean>("plugin:path|is_absolute", { path });
}
