// The shell operations the output functions need, in one place so tests can replace them.
import { open, save, type OpenDialogOptions, type SaveDialogOptions } from "../bridge/dialog";
import { mkdir as fsMkdir, writeFile as fsWriteFile } from "../bridge/fs";
import { invoke as shellInvoke, isShell as inShell } from "../bridge";
import { BaseDirectory as Dirs, join, resolveDirectory as resolveDir, type BaseDirectory as BaseDir } from "../bridge/path";

export const BaseDirectory = { AppCache: Dirs.AppCache, Download: Dirs.Download } as const;
export type { OpenDialogOptions, SaveDialogOptions };

export function isShell(): boolean {
  return inShell();
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return shellInvoke<T>(cmd, args);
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
