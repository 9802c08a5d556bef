// "plugin:opener|open_url": "mailto:", "tel:", "http:" and "https:" addresses only.
import { ipcInvoke } from "./ipcCall";

export async function openUrl(url: string): Promise<void> {
  await ipcInvoke("plugin:opener|open_url", { url });
}
