import { isShell, shellFetch } from "./host";

export type FetchFn = (input: string, init?: RequestInit) => Promise<Response>;

let loading: Promise<FetchFn> | undefined;

async function pick(): Promise<FetchFn> {
  if (isShell()) {
    const fn = shellFetch();
    console.info("[api] sending through the shell HTTP client to avoid the web view's cross-origin restrictions");
    return fn;
  }
  if (typeof fetch !== "function") throw new Error("no fetch available");
  console.info("[api] not inside the desktop shell; sending with the page's own fetch");
  return (input, init) => fetch(input, init);
}

// Started once at script start and shared by every request.
export function loadFetch(): Promise<FetchFn> {
  if (!loading) {
    loading = pick();
    loading.catch(() => undefined);
  }
  return loading;
}

loadFetch();
