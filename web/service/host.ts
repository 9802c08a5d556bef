// The service layer's handle on the desktop shell, in one place so tests can stand in for it.
import { invoke as bridgeInvoke, isShell as bridgeIsShell, shellFetch as bridgeShellFetch } from "../bridge";

type FetchFn = (input: string, init?: RequestInit) => Promise<Response>;

export function isShell(): boolean {
  return bridgeIsShell();
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  return bridgeInvoke<T>(cmd, args);
}

export function shellFetch(): FetchFn {
  return bridgeShellFetch;
}
