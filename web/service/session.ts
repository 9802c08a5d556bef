import { create } from "zustand";
import { clearTokens, getRefreshToken, hasAccessToken, setAuthHooks, setTokens } from "./api";
import { refreshTokensRequest, sendCodeRequest, verifyRegisterRequest } from "./endpoints";
import { useChildStore } from "./children";
import { readKey, removeKey, writeKey } from "./storage";

const emailKey = "mirelo.email";
const userIdKey = "mirelo.user_id";

export interface AuthResult {
  ok: boolean;
  msg: string;
  userId?: number;
}

interface SessionState {
  isAuthenticated: boolean;
  email: string | null;
  userId: number | null;
  setSession: (s: { email: string; userId?: number | null }) => void;
  clearSession: () => void;
}

function storedUserId(): number | null {
  const n = Number(readKey(userIdKey));
  return Number.isFinite(n) && n !== 0 ? n : null;
}

export const useSessionStore = create<SessionState>((set) => ({
  isAuthenticated: hasAccessToken(),
  email: readKey(emailKey),
  userId: storedUserId(),
  setSession: ({ email, userId }) => {
    writeKey(emailKey, email);
    if (userId) writeKey(userIdKey, String(userId));
    else removeKey(userIdKey);
    set({ isAuthenticated: true, email, userId: userId || null });
  },
  clearSession: () => {
    clearTokens();
    removeKey(emailKey);
    removeKey(userIdKey);
    useChildStore.getState().reset();
    set({ isAuthenticated: false, email: null, userId: null });
  },
}));

export const setSession = (s: { email: string; userId?: number | null }) => useSessionStore.getState().setSession(s);
export const clearSession = () => useSessionStore.getState().clearSession();

const networkError = "网络错误，请稍后重试";

export async function sendCode(email: string): Promise<AuthResult> {
  console.info(`[auth] send_code email=${email}`);
  const reply = await sendCodeRequest(email);
  if (!reply) return { ok: false, msg: networkError };
  if (reply.code !== 0) return { ok: false, msg: reply.msg || "发送失败" };
  return { ok: true, msg: "验证码已发送" };
}

// Logs an answer with every token value blanked out.
function redacted(reply: unknown): unknown {
  return JSON.parse(
    JSON.stringify(reply, (k, v) => (k === "access_token" || k === "refresh_token" ? "<redacted>" : v)),
  );
}

export async function verifyRegister(email: string, code: string): Promise<AuthResult> {
  console.info(`[auth] verify_register email=${email}`);
  const reply = await verifyRegisterRequest(email, code);
  if (!reply) return { ok: false, msg: networkError };
  if (reply.code !== 0) return { ok: false, msg: reply.msg || "验证失败" };
  const td = reply.token_data;
  if (!td || typeof td !== "object" || !td.access_token || !td.refresh_token) {
    console.warn("[auth] verify_register missing token_data", redacted(reply));
    return { ok: false, msg: "登录响应缺少 token" };
  }
  // The id sits in token_data, else in data (as the value itself or as its user_id).
  const data = reply.data;
  const fromData = data !== null && typeof data === "object" ? (data as { user_id?: unknown }).user_id : data;
  const n = Number(td.user_id ?? fromData ?? 0);
  const userId = Number.isFinite(n) ? n : 0;
  setTokens(String(td.access_token), String(td.refresh_token));
  return { ok: true, msg: "登录成功", userId };
}

export function logout(): void {
  console.info("[auth] logout");
  clearTokens();
}

export async function refreshTokens(): Promise<AuthResult> {
  const refreshToken = getRefreshToken();
  if (!refreshToken) {
    console.info("[auth] refresh skipped: no refresh_token");
    return { ok: false, msg: "无 refresh token" };
  }
  console.info("[auth] refresh_token");
  const reply = await refreshTokensRequest(refreshToken);
  if (!reply) return { ok: false, msg: networkError };
  if (reply.code !== 0) return { ok: false, msg: reply.msg || "刷新失败" };
  const data = reply.data;
  if (!data || typeof data !== "object" || !data.access_token || !data.refresh_token) {
    console.warn("[auth] refresh missing tokens", redacted(reply));
    return { ok: false, msg: "刷新响应缺少 token" };
  }
  setTokens(String(data.access_token), String(data.refresh_token));
  return { ok: true, msg: "刷新成功" };
}

export function installAuthHooks({ onSessionExpired }: { onSessionExpired: () => void }): void {
  setAuthHooks({
    onAuthFailed: onSessionExpired,
    refreshHandler: async () => (await refreshTokens()).ok,
  });
}
