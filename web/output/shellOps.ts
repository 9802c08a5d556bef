// The shell operations the output functions need, in one place so tests can replace them.
import { open, save, type OpenDialogOptions, type SaveDialogOptions } from "../bridge/dialog";
import { mkdir as fsMkdir, writeFile as fsWriteFile } from "../bridge/fs";
import { ipcInvoke } from "../bridge/ipcCall";
import { BaseDirectory as Dirs, join, resolveDirectory as resolveDir, type BaseDirectory as BaseDir } from "../bridge/path";

interface BridgeModule {
  invoke?: <T = unknown>(cmd: string, args?: unknown) => Promise<T>;
  isShell?: () => boolean;
}
// The shell's own `invoke`/`isShell`, when that module is part of the build.
const bridgeMods = import.meta.glob<BridgeModule>("../bridge/index.ts", { eager: true });
const bridge: BridgeModule = Object.values(bridgeMods)[0] ?? {};

export const BaseDirectory = { AppCache: Dirs.AppCache, Download: Dirs.Download } as const;
export type { OpenDialogOptions, SaveDialogOptions };

const injected: boolean = (() => {
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__MIRELO_IPC__ !== undefined || w.__MIRELO__ !== undefined;
})();

export function isShell(): boolean {
  return bridge.isShell ? bridge.isShell() : injected;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return bridge.invoke ? bridge.invoke<T>(cmd, args) : ipcInvoke<T>(cmd, args);
}

export const resolveDirectory = (directory: number): Promise<string> => resolveDir(directory as BaseDir);
export const joinPath = (...paths: string[]): Promise<string> => join(...paths);

export function mkdir(path: string, options: { baseDir?: number; recursive?: boolean }): Promise<void> {
  return fsMkdir(path, { ...options, baseDir: options.baseDir as BaseDir | undefined });
}

export function writeFile(path: string, bytes: Uint8Array, options: { baseDir?: number } = {}): Promise<void> {
  return fsWriteFile(path, bytes, { ...options, baseDir: options.baseDir as BaseDir | undefined });
}

export const saveDialog = (options: SaveDialogOptions): Promise<string | null> => save(options);
export const openDialog = (options: OpenDialogOptions): Promise<string | string[] | null> => open(options);
