// "plugin:app|…": the application's identity as the host knows it.
import { ipcInvoke } from "./ipcCall";

export function getVersion(): Promise<string> {
  return ipcInvoke<string>("plugin:app|version");
}
export function getName(): Promise<string> {
  return ipcInvoke<string>("plugin:app|name");
}
export function getIdentifier(): Promise<string> {
  return ipcInvoke<string>("plugin:app|identifier");
}
