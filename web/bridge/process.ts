// "plugin:process|…": end or restart the application.
import { ipcInvoke } from "./ipcCall";

export async function exit(code = 0): Promise<void> {
  await ipcInvoke("plugin:process|exit", { code });
}

export async function relaunch(): Promise<void> {
  await ipcInvoke("plugin:process|restart");
}
