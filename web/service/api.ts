import { apiBaseUrl } from "./config";
import { readKey, removeKey, writeKey } from "./storage";
import { loadFetch } from "./transport";

export interface ApiReply<T = unknown> {
  code: number;
  msg?: string;
  data?: T;
  token_data?: { access_token?: string; refresh_token?: string; user_id?: number | string };
  [key: string]: unknown;
}

export type QueryValue = string | number | boolean | null | undefined;
export type Query = Record<string, QueryValue>;
export type Method = "GET" | "POST";

const accessKey = "mirelo.access_token";
const refreshKey = "mirelo.refresh_token";

export function getTokens(): { accessToken: string | null; refreshToken: string | null } {
  return { accessToken: readKey(accessKey), refreshToken: readKey(refreshKey) };
}

export function setTokens(accessToken?: string | null, refreshToken?: string | null): void {
  if (accessToken) writeKey(accessKey, accessToken);
  else removeKey(accessKey);
  if (refreshToken) writeKey(refreshKey, refreshToken);
  else removeKey(refreshKey);
}

export function clearTokens(): void {
  removeKey(accessKey);
  removeKey(refreshKey);
}

export function hasAccessToken(): boolean {
  return !!readKey(accessKey);
}

export function getRefreshToken(): string | null {
  return readKey(refreshKey) || null;
}

interface AuthHooks {
  onAuthFailed?: () => void;
  refreshHandler?: () => Promise<unknown>;
}

let hooks: AuthHooks = {};
let refreshing = false;

export function setAuthHooks(next: AuthHooks): void {
  hooks = { onAuthFailed: next.onAuthFailed, refreshHandler: next.refreshHandler };
}

export async function refreshOnce(): Promise<boolean> {
  const handler = hooks.refreshHandler;
  if (refreshing || !handler) return false;
  refreshing = true;
  try {
    const result = await handler();
    if (!result) hooks.onAuthFailed?.();
    return !!result;
  } catch (err) {
    console.warn("[api] token refresh failed", err);
    hooks.onAuthFailed?.();
    return false;
  } finally {
    refreshing = false;
  }
}

function snakeKey(key: string): string {
  return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

export function toSnakeKeys<T = unknown>(value: unknown): T {
  if (Array.isArray(value)) return value.map((v) => toSnakeKeys(v)) as T;
  if (value !== null && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value as Record<string, unknown>)) out[snakeKey(k)] = toSnakeKeys(v);
    return out as T;
  }
  return value as T;
}

export function buildQuery(query?: Query): string {
  if (!query) return "";
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    if (value === null || value === undefined || value === "") continue;
    params.append(name, String(value));
  }
  return params.toString();
}

function buildHeaders(): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const { accessToken, refreshToken } = getTokens();
  if (accessToken) headers.Authorization = `Bearer ${accessToken}`;
  if (refreshToken) headers["x-refresh-token"] = refreshToken;
  return headers;
}

export async function request<T = unknown>(
  method: Method,
  path: string,
  body?: unknown,
  query?: Query,
): Promise<ApiReply<T> | undefined> {
  const qs = buildQuery(query);
  const url = `${apiBaseUrl}${path}${qs ? `?${qs}` : ""}`;
  const payload = body === undefined ? undefined : JSON.stringify(body);
  console.info(`[api] ${method} ${path}`);
  try {
    const send = await loadFetch();
    let res = await send(url, { method, headers: buildHeaders(), body: payload });
    if (res.status === 401) {
      if (!(await refreshOnce())) return undefined;
      res = await send(url, { method, headers: buildHeaders(), body: payload });
    }
    const text = await res.text();
    if (text === "") return { code: res.status, msg: res.statusText };
    const parsed: unknown = JSON.parse(text);
    // Callers read `code` off the reply; anything but an object is as unusable as bad JSON.
    if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) {
      throw new Error(`reply is not a JSON object (HTTP ${res.status})`);
    }
    return toSnakeKeys<ApiReply<T>>(parsed);
  } catch (err) {
    console.error(`[api] ${method} ${path} failed`, err);
    return undefined;
  }
}

export function apiGet<T = unknown>(path: string, query?: Query): Promise<ApiReply<T> | undefined> {
  return request<T>("GET", path, undefined, query);
}

export function apiPost<T = unknown>(path: string, body: unknown): Promise<ApiReply<T> | undefined> {
  return request<T>("POST", path, body);
}

/** True when the reply is a success that carries a payload. */
export function okData<T>(reply: ApiReply<T> | undefined): reply is ApiReply<T> & { data: T } {
  return !!reply && reply.code === 0 && reply.data !== undefined && reply.data !== null;
}

/** `data.list` as an array of records; anything else reads as empty. */
export function listOf<T>(data: unknown): T[] {
  const list = data && typeof data === "object" ? (data as { list?: unknown }).list : undefined;
  return Array.isArray(list) ? (list.filter((x) => x !== null && typeof x === "object") as T[]) : [];
}
