// The page's handle on the desktop shell. The bridge's index is looked up at build time so the
// page builds before it lands; without it the page behaves as in a plain browser.
import { shellFetch as bridgeShellFetch } from "../bridge/http";
import { ipcInvoke } from "../bridge/ipcCall";

type FetchFn = (input: string, init?: RequestInit) => Promise<Response>;
type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

interface BridgeModule {
  invoke?: InvokeFn;
  isShell?: () => boolean;
}
const bridgeMods = import.meta.glob<BridgeModule>("../bridge/index.ts", { eager: true });
const bridge: BridgeModule = Object.values(bridgeMods)[0] ?? {};

export function isShell(): boolean {
  if (bridge.isShell) return bridge.isShell();
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__MIRELO_IPC__ !== undefined || w.__MIRELO__ !== undefined;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return bridge.invoke ? bridge.invoke<T>(cmd, args) : ipcInvoke<T>(cmd, args);
}

export function shellFetch(): FetchFn {
  return bridgeShellFetch;
}
