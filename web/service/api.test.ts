// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder } from "./testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("./transport", () => ({
  loadFetch: () => (transport.current ? Promise.resolve(transport.current) : Promise.reject(new Error("no shell fetch"))),
}));

import {
  apiGet,
  apiPost,
  buildQuery,
  clearTokens,
  getTokens,
  hasAccessToken,
  request,
  setAuthHooks,
  setTokens,
  toSnakeKeys,
} from "./api";
import { apiBaseUrl } from "./config";

function use(responder: Responder) {
  const f = fakeFetch(responder);
  transport.current = f.fn;
  return f.sent;
}

beforeEach(() => {
  localStorage.clear();
  setAuthHooks({});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  transport.current = undefined;
});

describe("query serialisation", () => {
  it.each([
    [{ page: 1, page_size: 20, child_id: undefined }, "page=1&page_size=20"],
    [{ a: null, b: undefined, c: "" }, ""],
    [{ n: 0, f: false }, "n=0&f=false"],
    [{ q: "迷 宫&x", t: true }, "q=%E8%BF%B7+%E5%AE%AB%26x&t=true"],
  ])("%j -> %s", (query, expected) => {
    expect(buildQuery(query)).toBe(expected);
  });

  it("appends ? only when something is left", async () => {
    const sent = use(() => json({ code: 0 }));
    await apiGet("/x", { a: "", b: null });
    await apiGet("/y", { page: 0 });
    expect(sent.map((r) => r.url)).toEqual([`${apiBaseUrl}/x`, `${apiBaseUrl}/y?page=0`]);
  });
});

describe("headers and body", () => {
  it("GET without tokens carries only the JSON content type and no body", async () => {
    const sent = use(() => json({ code: 0 }));
    await apiGet("/api/v1/mirelo/child/list");
    expect(sent[0].method).toBe("GET");
    expect(sent[0].headers).toEqual({ "Content-Type": "application/json" });
    expect(sent[0].body).toBeUndefined();
  });

  it("POST with tokens sends bearer, refresh header and JSON text", async () => {
    setTokens("acc-1", "ref-1");
    const sent = use(() => json({ code: 0 }));
    await apiPost("/p", { template_code: "maze", n: 2 });
    expect(sent[0].headers).toEqual({
      "Content-Type": "application/json",
      Authorization: "Bearer acc-1",
      "x-refresh-token": "ref-1",
    });
    expect(JSON.parse(sent[0].body!)).toEqual({ template_code: "maze", n: 2 });
  });

  it("logs the method and the path without query once per call", async () => {
    use(() => json({ code: 0 }));
    await apiGet("/api/v1/mirelo/history/list", { page: 1 });
    expect(console.info).toHaveBeenCalledWith("[api] GET /api/v1/mirelo/history/list");
  });
});

describe("tokens", () => {
  it("stores non-empty tokens and removes empty ones", () => {
    setTokens("a", "r");
    expect(getTokens()).toEqual({ accessToken: "a", refreshToken: "r" });
    setTokens("", "r2");
    expect(localStorage.getItem("mirelo.access_token")).toBeNull();
    expect(hasAccessToken()).toBe(false);
    expect(getTokens().refreshToken).toBe("r2");
    clearTokens();
    expect(localStorage.length).toBe(0);
  });
});

describe("401 and refresh", () => {
  it("refreshes once and resends with the new tokens", async () => {
    setTokens("old", "r-old");
    const sent = use((req) =>
      req.headers.Authorization === "Bearer old" ? { status: 401, body: "" } : json({ code: 0, data: { ok: 1 } }),
    );
    const refreshHandler = vi.fn(async () => {
      setTokens("new", "r-new");
      return true;
    });
    const onAuthFailed = vi.fn();
    setAuthHooks({ refreshHandler, onAuthFailed });
    const reply = await apiPost("/p", { a: 1 });
    expect(reply).toEqual({ code: 0, data: { ok: 1 } });
    expect(refreshHandler).toHaveBeenCalledTimes(1);
    expect(onAuthFailed).not.toHaveBeenCalled();
    expect(sent).toHaveLength(2);
    expect(sent[1].headers.Authorization).toBe("Bearer new");
    expect(sent[1].headers["x-refresh-token"]).toBe("r-new");
    expect(sent[1].body).toBe(sent[0].body);
    expect(sent[1].url).toBe(sent[0].url);
  });

  it("returns a second 401 unchanged without a second refresh", async () => {
    setTokens("a", "r");
    const sent = use(() => json({ code: 401, msg: "still no" }, 401));
    const refreshHandler = vi.fn(async () => true);
    setAuthHooks({ refreshHandler });
    expect(await apiGet("/x")).toEqual({ code: 401, msg: "still no" });
    expect(refreshHandler).toHaveBeenCalledTimes(1);
    expect(sent).toHaveLength(2);
  });

  it("ends with nothing and calls onAuthFailed when the refresh fails", async () => {
    use(() => ({ status: 401 }));
    const onAuthFailed = vi.fn();
    setAuthHooks({ refreshHandler: async () => false, onAuthFailed });
    expect(await apiGet("/x")).toBeUndefined();
    expect(onAuthFailed).toHaveBeenCalledTimes(1);
  });

  it("without hooks a 401 ends with nothing", async () => {
    const sent = use(() => ({ status: 401, body: "{}" }));
    expect(await apiGet("/x")).toBeUndefined();
    expect(sent).toHaveLength(1);
  });

  it("runs one refresh for two concurrent 401s; the other call gives up at once", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    setTokens("old", "r");
    const sent = use((req) => (req.headers.Authorization === "Bearer old" ? { status: 401 } : json({ code: 0 })));
    const refreshHandler = vi.fn(async () => {
      await gate;
      setTokens("new", "r2");
      return true;
    });
    const onAuthFailed = vi.fn();
    setAuthHooks({ refreshHandler, onAuthFailed });
    const first = apiGet("/a");
    const second = apiGet("/b");
    // the second call must finish while the refresh is still held
    expect(await second).toBeUndefined();
    release();
    expect(await first).toEqual({ code: 0 });
    expect(refreshHandler).toHaveBeenCalledTimes(1);
    expect(onAuthFailed).not.toHaveBeenCalled();
    expect(sent.filter((r) => r.url.endsWith("/b"))).toHaveLength(1);
  });

  it("a refresh call meeting 401 inside a refresh counts as failed, not recursion", async () => {
    setTokens("old", "r");
    const sent = use(() => ({ status: 401 }));
    const onAuthFailed = vi.fn();
    const refreshHandler = vi.fn(async () => (await apiPost("/refresh", {})) !== undefined);
    setAuthHooks({ refreshHandler, onAuthFailed });
    expect(await apiGet("/x")).toBeUndefined();
    expect(refreshHandler).toHaveBeenCalledTimes(1);
    expect(onAuthFailed).toHaveBeenCalledTimes(1);
    expect(sent).toHaveLength(2);
  });

  it("a throwing refresh handler logs a warning and calls onAuthFailed once", async () => {
    use(() => ({ status: 401 }));
    const onAuthFailed = vi.fn();
    setAuthHooks({
      refreshHandler: async () => {
        throw new Error("boom");
      },
      onAuthFailed,
    });
    expect(await apiGet("/x")).toBeUndefined();
    expect(onAuthFailed).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith("[api] token refresh failed", expect.any(Error));
    // the flag was cleared: a later 401 refreshes again
    const handler = vi.fn(async () => false);
    setAuthHooks({ refreshHandler: handler });
    await apiGet("/y");
    expect(handler).toHaveBeenCalledTimes(1);
  });
});

describe("answers", () => {
  it.each([
    [204, "No Content"],
    [200, "OK"],
  ])("an empty body with status %i becomes {code, msg}", async (status, statusText) => {
    use(() => ({ status, statusText, body: "" }));
    expect(await apiGet("/x")).toEqual({ code: status, msg: statusText });
  });

  it("returns JSON whatever the status", async () => {
    use(() => json({ code: 40001, msg: "bad" }, 500));
    expect(await apiGet("/x")).toEqual({ code: 40001, msg: "bad" });
  });

  it.each([["<html>oops</html>"], ["[1,2]"], ["null"], ['"text"']])(
    "a body that is not a JSON object (%s) ends with nothing and the error line",
    async (body) => {
      use(() => ({ status: 200, body }));
      expect(await request("GET", "/api/x")).toBeUndefined();
      expect(console.error).toHaveBeenCalledWith("[api] GET /api/x failed", expect.anything());
    },
  );

  it("a network failure or a missing client ends with nothing", async () => {
    use(() => new TypeError("network down"));
    expect(await apiPost("/p", {})).toBeUndefined();
    expect(console.error).toHaveBeenCalledWith("[api] POST /p failed", expect.any(TypeError));
    transport.current = undefined;
    expect(await apiGet("/q")).toBeUndefined();
    expect(console.error).toHaveBeenCalledWith("[api] GET /q failed", expect.any(Error));
  });

  it("converts camel-case keys at any depth, arrays included", async () => {
    use(() =>
      json({ code: 0, data: { list: [{ templateCode: "maze", params: '{"childName":"x"}', nestedKey: [{ pageCount: 2 }] }] } }),
    );
    const reply = await apiGet<{ list: unknown[] }>("/x");
    expect(reply?.data?.list).toEqual([{ template_code: "maze", params: '{"childName":"x"}', nested_key: [{ page_count: 2 }] }]);
  });
});

describe("toSnakeKeys", () => {
  it.each([
    [{ templateCode: 1 }, { template_code: 1 }],
    [{ already_snake: 1 }, { already_snake: 1 }],
    [{ userID: 1 }, { user_i_d: 1 }],
    [[{ aB: [{ cD: null }] }], [{ a_b: [{ c_d: null }] }]],
    ["camelText", "camelText"],
    [7, 7],
    [null, null],
  ])("%j", (input, expected) => {
    expect(toSnakeKeys(input)).toEqual(expected);
  });
});
