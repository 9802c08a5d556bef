// The page's handle on the desktop shell. The bridge modules are looked up at build time so the
// page also builds and runs where they are missing (a plain browser build, early checkouts).
type FetchFn = (input: string, init?: RequestInit) => Promise<Response>;
type InvokeFn = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

interface BridgeModule {
  invoke?: InvokeFn;
  isShell?: () => boolean;
}
interface HttpModule {
  shellFetch?: FetchFn;
}

const bridgeMods = import.meta.glob<BridgeModule>("../bridge/index.ts", { eager: true });
const httpMods = import.meta.glob<HttpModule>("../bridge/http.ts", { eager: true });
const bridge: BridgeModule = Object.values(bridgeMods)[0] ?? {};
const http: HttpModule = Object.values(httpMods)[0] ?? {};

export function isShell(): boolean {
  if (bridge.isShell) return bridge.isShell();
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__MIRELO_IPC__ !== undefined || w.__MIRELO__ !== undefined;
}

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  if (!bridge.invoke) return Promise.reject(new Error(`shell bridge unavailable: ${cmd}`));
  return bridge.invoke<T>(cmd, args);
}

export function shellFetch(): FetchFn | undefined {
  return http.shellFetch;
}
