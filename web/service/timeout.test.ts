// A service call that runs out of time in the host's HTTP client ends like any network failure:
// the client answers nothing (callers show their usual network error) and logs the host's text.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const timedOut = "request timed out: nothing received from 127.0.0.1:10003 for 30 s";

// The host's HTTP service, failing where `where` says with the host's time-out text.
function hostTimingOut(where: "head" | "body") {
  const enc = new TextEncoder();
  let reads = 0;
  const invoke = async (cmd: string) => {
    switch (cmd) {
      case "plugin:http|fetch":
        return 3;
      case "plugin:http|fetch_send":
        if (where === "head") throw timedOut;
        return { status: 200, statusText: "OK", url: "http://127.0.0.1:10003/x", headers: [["content-type", "application/json"]], rid: 3 };
      case "plugin:http|fetch_read_body": {
        if (reads++ > 0) throw timedOut;
        const b = enc.encode('{"code":0,"da');
        const out = new Uint8Array(b.length + 1);
        out.set(b);
        return out.buffer;
      }
      case "plugin:http|fetch_cancel":
      case "plugin:http|fetch_cancel_body":
        return null;
    }
    throw `unexpected ${cmd}`;
  };
  (globalThis as any).window = { __MIRELO_IPC__: { invoke } };
}

beforeEach(() => {
  vi.resetModules();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  delete (globalThis as any).window;
});

describe("a call that runs out of time in the host", () => {
  it.each([["before the answer's head", "head"], ["in the middle of the body", "body"]] as const)(
    "%s ends with nothing and the error line",
    async (_label, where) => {
      hostTimingOut(where);
      const { apiGet } = await import("./api");
      expect(await apiGet("/api/v1/mirelo/children/list")).toBeUndefined();
      expect(console.info).toHaveBeenCalledWith(expect.stringContaining("shell HTTP client"));
      const [line, err] = (console.error as any).mock.calls.at(-1);
      expect(line).toBe("[api] GET /api/v1/mirelo/children/list failed");
      expect(String((err as Error)?.message ?? err)).toContain(timedOut);
    },
  );
});
