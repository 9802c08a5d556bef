// The shell's updater service as the page calls it.
import { Channel, invoke } from "../../bridge";
import { exit, relaunch } from "../../bridge/process";

export interface ShellUpdate {
  rid: number;
  version: string;
  currentVersion: string;
  date?: string;
  body?: string;
}

export type DownloadEvent =
  | { event: "Started"; data?: { contentLength?: number | null } }
  | { event: "Progress"; data?: { chunkLength?: number } }
  | { event: "Finished"; data?: unknown };

export function checkUpdate(): Promise<unknown> {
  return invoke<unknown>("plugin:updater|check");
}

export async function downloadAndInstall(rid: number, onEvent: (e: DownloadEvent) => void): Promise<void> {
  const channel = new Channel<DownloadEvent>(onEvent);
  try {
    await invoke("plugin:updater|download_and_install", { onEvent: channel, rid });
  } finally {
    channel.close();
  }
}

export const relaunchApp = (): Promise<void> => relaunch();
export const exitApp = (code = 0): Promise<void> => exit(code);
