// "plugin:fs|…": files inside the host's fs scope. Writes send the bytes as the raw body.
import { ipcInvoke } from "./ipcCall";
import type { BaseDirectory } from "./path";

export interface MkdirOptions {
  baseDir?: BaseDirectory;
  recursive?: boolean;
  mode?: number;
}
export interface WriteFileOptions {
  baseDir?: BaseDirectory;
  append?: boolean;
  create?: boolean;
  createNew?: boolean;
  mode?: number;
}
export interface PathOptions {
  baseDir?: BaseDirectory;
}

export async function mkdir(path: string, options: MkdirOptions = {}): Promise<void> {
  await ipcInvoke("plugin:fs|mkdir", { path, options });
}

// Complete or absent: the host writes beside the file and renames it into place.
export async function writeFile(path: string, data: Uint8Array, options: WriteFileOptions = {}): Promise<void> {
  await ipcInvoke("plugin:fs|write_file", data, {
    headers: { path: encodeURIComponent(path), options: JSON.stringify(options) },
  });
}

export async function writeTextFile(path: string, text: string, options: WriteFileOptions = {}): Promise<void> {
  await ipcInvoke("plugin:fs|write_text_file", new TextEncoder().encode(text), {
    headers: { path: encodeURIComponent(path), options: JSON.stringify(options) },
  });
}

export async function readFile(path: string, options: PathOptions = {}): Promise<Uint8Array> {
  const raw = await ipcInvoke<ArrayBuffer>("plugin:fs|read_file", { path, options });
  return new Uint8Array(raw);
}

export async function readTextFile(path: string, options: PathOptions = {}): Promise<string> {
  const raw = await ipcInvoke<ArrayBuffer>("plugin:fs|read_text_file", { path, options });
  return new TextDecoder().decode(raw);
}

export function exists(path: string, options: PathOptions = {}): Promise<boolean> {
  return ipcInvoke<boolean>("plugin:fs|exists", { path, options });
}

export async function remove(path: string, options: PathOptions & { recursive?: boolean } = {}): Promise<void> {
  await ipcInvoke("plugin:fs|remove", { path, options });
}
