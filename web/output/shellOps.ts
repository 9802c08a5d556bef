// The shell operations the output functions need, in one place so tests can replace them.
type InvokeOptions = { headers?: Record<string, string> };
type InvokeFn = <T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions) => Promise<T>;
interface BridgeModule {
  invoke?: InvokeFn;
  isShell?: () => boolean;
}

const bridgeMods = import.meta.glob<BridgeModule>("../bridge/index.ts", { eager: true });
const bridge: BridgeModule = Object.values(bridgeMods)[0] ?? {};

export const BaseDirectory = { AppCache: 16, Download: 7 } as const;

export function isShell(): boolean {
  if (bridge.isShell) return bridge.isShell();
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__MIRELO_IPC__ !== undefined || w.__MIRELO__ !== undefined;
}

export function invoke<T = unknown>(cmd: string, args?: unknown, options?: InvokeOptions): Promise<T> {
  if (!bridge.invoke) return Promise.reject(new Error(`shell bridge unavailable: ${cmd}`));
  return bridge.invoke<T>(cmd, args, options);
}

export function resolveDirectory(directory: number): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory });
}

export function joinPath(...paths: string[]): Promise<string> {
  return invoke<string>("plugin:path|join", { paths });
}

export async function mkdir(path: string, options: { baseDir?: number; recursive?: boolean }): Promise<void> {
  await invoke("plugin:fs|mkdir", { path, options });
}

export async function writeFile(path: string, bytes: Uint8Array, options: { baseDir?: number } = {}): Promise<void> {
  await invoke("plugin:fs|write_file", bytes, {
    headers: { path: encodeURIComponent(path), options: JSON.stringify(options) },
  });
}

export interface SaveDialogOptions {
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

export function saveDialog(options: SaveDialogOptions): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

export interface OpenDialogOptions {
  directory?: boolean;
  defaultPath?: string;
  title?: string;
}

export function openDialog(options: OpenDialogOptions): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}
