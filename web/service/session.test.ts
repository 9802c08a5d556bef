// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder, type SentRequest } from "./testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("./transport", () => ({ loadFetch: () => Promise.resolve(transport.current!) }));

import { apiGet, getTokens, setTokens } from "./api";
import { useChildStore } from "./children";
import {
  clearSession,
  installAuthHooks,
  logout,
  refreshTokens,
  sendCode,
  setSession,
  useSessionStore,
  verifyRegister,
} from "./session";

let sent: SentRequest[];
function use(responder: Responder) {
  const f = fakeFetch(responder);
  transport.current = f.fn;
  sent = f.sent;
}
const body = (i = 0) => JSON.parse(sent[i].body!);

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("sendCode", () => {
  it("posts the e-mail request and reports success", async () => {
    use(() => json({ code: 0 }));
    expect(await sendCode("a@b.cn")).toEqual({ ok: true, msg: "验证码已发送" });
    expect(sent[0].url).toMatch(/\/api\/v1\/user\/send-code$/);
    expect(body()).toEqual({ application_id: 5, type: "email", account: "a@b.cn" });
    expect(console.info).toHaveBeenCalledWith("[auth] send_code email=a@b.cn");
  });

  it.each<[Responder, string]>([
    [() => new Error("down"), "网络错误，请稍后重试"],
    [() => json({ code: 1, msg: "太频繁" }), "太频繁"],
    [() => json({ code: 1 }), "发送失败"],
    [() => ({ status: 502, statusText: "Bad Gateway", body: "" }), "Bad Gateway"],
  ])("failure %#", async (responder, msg) => {
    use(responder);
    expect(await sendCode("a@b.cn")).toEqual({ ok: false, msg });
  });
});

describe("verifyRegister", () => {
  it("stores both tokens and takes the user id from token_data", async () => {
    use(() => json({ code: 0, tokenData: { accessToken: "A", refreshToken: "R", userId: 42 }, data: 7 }));
    expect(await verifyRegister("a@b.cn", "123456")).toEqual({ ok: true, msg: "登录成功", userId: 42 });
    expect(body()).toEqual({ application_id: 5, type: "email", account: "a@b.cn", verify_code: "123456" });
    expect(getTokens()).toEqual({ accessToken: "A", refreshToken: "R" });
  });

  it.each([
    [{ code: 0, token_data: { access_token: "A", refresh_token: "R" }, data: 9 }, 9],
    [{ code: 0, token_data: { access_token: "A", refresh_token: "R" }, data: { user_id: "11" } }, 11],
    [{ code: 0, token_data: { access_token: "A", refresh_token: "R" } }, 0],
  ])("falls back to data for the user id (%#)", async (reply, userId) => {
    use(() => json(reply));
    expect((await verifyRegister("a@b.cn", "123456")).userId).toBe(userId);
  });

  it.each([
    [{ code: 0 }],
    [{ code: 0, token_data: { access_token: "A" } }],
    [{ code: 0, token_data: "x" }],
  ])("a success without a full token_data stores nothing (%#)", async (reply) => {
    use(() => json(reply));
    expect(await verifyRegister("a@b.cn", "123456")).toEqual({ ok: false, msg: "登录响应缺少 token" });
    expect(getTokens()).toEqual({ accessToken: null, refreshToken: null });
    expect(console.warn).toHaveBeenCalledWith("[auth] verify_register missing token_data", expect.anything());
  });

  it("never logs token values", async () => {
    use(() => json({ code: 0, token_data: { access_token: "SECRET-A" } }));
    await verifyRegister("a@b.cn", "123456");
    expect(JSON.stringify(vi.mocked(console.warn).mock.calls)).not.toContain("SECRET-A");
  });

  it.each([
    [() => new Error("x"), "网络错误，请稍后重试"],
    [() => json({ code: 3, msg: "验证码错误" }), "验证码错误"],
    [() => json({ code: 3 }), "验证失败"],
  ] as Array<[Responder, string]>)("failure %#", async (responder, msg) => {
    use(responder);
    expect(await verifyRegister("a@b.cn", "000000")).toEqual({ ok: false, msg });
  });
});

describe("refreshTokens", () => {
  it("without a refresh token does not call the service", async () => {
    use(() => json({ code: 0 }));
    expect(await refreshTokens()).toEqual({ ok: false, msg: "无 refresh token" });
    expect(sent).toHaveLength(0);
    expect(console.info).toHaveBeenCalledWith("[auth] refresh skipped: no refresh_token");
  });

  it("stores the new pair", async () => {
    setTokens("a0", "r0");
    use(() => json({ code: 0, data: { accessToken: "a1", refreshToken: "r1" } }));
    expect(await refreshTokens()).toEqual({ ok: true, msg: "刷新成功" });
    expect(sent[0].url).toMatch(/\/api\/api-mall\/v1\/user\/refresh-token$/);
    expect(body()).toEqual({ refresh_token: "r0" });
    expect(sent[0].headers.Authorization).toBe("Bearer a0");
    expect(getTokens()).toEqual({ accessToken: "a1", refreshToken: "r1" });
  });

  it.each([
    [() => json({ code: 5, msg: "过期" }), "过期"],
    [() => json({ code: 5 }), "刷新失败"],
    [() => json({ code: 0, data: { access_token: "a1" } }), "刷新响应缺少 token"],
    [() => json({ code: 0 }), "刷新响应缺少 token"],
  ] as Array<[Responder, string]>)("failure keeps the old tokens (%#)", async (responder, msg) => {
    setTokens("a0", "r0");
    use(responder);
    expect(await refreshTokens()).toEqual({ ok: false, msg });
    expect(getTokens()).toEqual({ accessToken: "a0", refreshToken: "r0" });
  });
});

describe("session store", () => {
  it("setSession and clearSession keep storage and store in step", () => {
    setTokens("a", "r");
    useChildStore.setState({ list: [{ id: 1, name: "x", gender: 0, avatar_emoji: "🐰", is_default: true }], loaded: true });
    setSession({ email: "a@b.cn", userId: 12 });
    expect(useSessionStore.getState()).toMatchObject({ isAuthenticated: true, email: "a@b.cn", userId: 12 });
    expect(localStorage.getItem("mirelo.user_id")).toBe("12");
    clearSession();
    expect(useSessionStore.getState()).toMatchObject({ isAuthenticated: false, email: null, userId: null });
    expect(localStorage.length).toBe(0);
    expect(useChildStore.getState()).toMatchObject({ list: [], current: null, loaded: false });
  });

  it.each([
    ["0", null],
    ["abc", null],
    ["17", 17],
  ])("a stored user id %s reads back as %s after a restart", async (stored, expected) => {
    localStorage.setItem("mirelo.user_id", stored);
    localStorage.setItem("mirelo.access_token", "a");
    vi.resetModules();
    const fresh = await import("./session");
    expect(fresh.useSessionStore.getState().userId).toBe(expected);
    expect(fresh.useSessionStore.getState().isAuthenticated).toBe(true);
  });

  it("logout clears the tokens but leaves the store", () => {
    setTokens("a", "r");
    setSession({ email: "a@b.cn", userId: 1 });
    logout();
    expect(getTokens()).toEqual({ accessToken: null, refreshToken: null });
    expect(useSessionStore.getState().isAuthenticated).toBe(true);
  });
});

describe("installAuthHooks", () => {
  it("a 401 refreshes through the service and resends", async () => {
    setTokens("old", "r-old");
    use((req) => {
      if (req.url.endsWith("/refresh-token")) return json({ code: 0, data: { access_token: "new", refresh_token: "r-new" } });
      return req.headers.Authorization === "Bearer new" ? json({ code: 0, data: "fine" }) : { status: 401 };
    });
    const expired = vi.fn();
    installAuthHooks({ onSessionExpired: expired });
    expect(await apiGet("/api/v1/mirelo/child/list")).toEqual({ code: 0, data: "fine" });
    expect(expired).not.toHaveBeenCalled();
    expect(sent.map((r) => r.url.replace(/^.*\/\/[^/]+/, ""))).toEqual([
      "/api/v1/mirelo/child/list",
      "/api/api-mall/v1/user/refresh-token",
      "/api/v1/mirelo/child/list",
    ]);
  });

  it("a refused refresh ends the session", async () => {
    setTokens("old", "r-old");
    use(() => ({ status: 401 }));
    const expired = vi.fn();
    installAuthHooks({ onSessionExpired: expired });
    expect(await apiGet("/x")).toBeUndefined();
    expect(expired).toHaveBeenCalledTimes(1);
    // the access call, then the refresh call, which met 401 inside the running refresh
    expect(sent.map((r) => r.url.endsWith("/refresh-token"))).toEqual([false, true]);
  });
});
