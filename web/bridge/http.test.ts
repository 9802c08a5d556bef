import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { shellFetch } from "./http";

type Call = { cmd: string; args: any };

// A stand-in for the host's HTTP service: one scripted response per request.
function fakeHost(response: { status: number; statusText?: string; headers?: [string, string][]; chunks?: string[] }) {
  const calls: Call[] = [];
  let chunks = [...(response.chunks ?? [])];
  let cancelled = false;
  const enc = new TextEncoder();
  const invoke = async (cmd: string, args: any) => {
    calls.push({ cmd, args });
    switch (cmd) {
      case "plugin:http|fetch":
        if (!String(args.clientConfig.url).startsWith("http://127.0.0.1:10003/"))
          throw `url not allowed on the configured scope: ${args.clientConfig.url}`;
        return 7;
      case "plugin:http|fetch_send":
        return { status: response.status, statusText: response.statusText ?? "OK", url: "http://127.0.0.1:10003/x", headers: response.headers ?? [], rid: 7 };
      case "plugin:http|fetch_read_body": {
        if (cancelled) throw "request cancelled";
        const next = chunks.shift();
        if (next === undefined) return new Uint8Array([1]).buffer;
        const b = enc.encode(next);
        const out = new Uint8Array(b.length + 1);
        out.set(b);
        out[b.length] = 0;
        return out.buffer;
      }
      case "plugin:http|fetch_cancel":
      case "plugin:http|fetch_cancel_body":
        cancelled = true;
        chunks = [];
        return null;
    }
    throw `unexpected ${cmd}`;
  };
  (globalThis as any).window = { __MIRELO_IPC__: { invoke } };
  return calls;
}

afterEach(() => {
  delete (globalThis as any).window;
});

describe("shellFetch", () => {
  beforeEach(() => undefined);

  it("sends method, headers and body and gives back a real Response", async () => {
    const calls = fakeHost({ status: 200, statusText: "OK", headers: [["content-type", "application/json"], ["x-a", "1"]], chunks: ['{"co', 'de":0}'] });
    const res = await shellFetch("http://127.0.0.1:10003/api/v1/x?y=1", {
      method: "post",
      headers: { "Content-Type": "application/json", Authorization: "Bearer t" },
      body: JSON.stringify({ a: "é" }),
    });
    expect(res).toBeInstanceOf(Response);
    expect(res.status).toBe(200);
    expect(res.statusText).toBe("OK");
    expect(res.ok).toBe(true);
    expect(res.url).toBe("http://127.0.0.1:10003/x");
    expect(res.headers.get("x-a")).toBe("1");
    expect(await res.json()).toEqual({ code: 0 });
    const cfg = calls[0].args.clientConfig;
    expect(cfg.method).toBe("POST");
    expect(cfg.url).toBe("http://127.0.0.1:10003/api/v1/x?y=1");
    expect(cfg.headers).toEqual(expect.arrayContaining([["authorization", "Bearer t"], ["content-type", "application/json"]]));
    expect(new TextDecoder().decode(Uint8Array.from(cfg.data))).toBe('{"a":"é"}');
    expect(calls.map((c) => c.cmd)).toEqual([
      "plugin:http|fetch",
      "plugin:http|fetch_send",
      "plugin:http|fetch_read_body",
      "plugin:http|fetch_read_body",
      "plugin:http|fetch_read_body",
    ]);
  });

  it("a GET without body sends data null", async () => {
    const calls = fakeHost({ status: 200, chunks: [] });
    const res = await shellFetch("http://127.0.0.1:10003/");
    expect(await res.text()).toBe("");
    expect(calls[0].args.clientConfig).toMatchObject({ method: "GET", data: null });
  });

  it.each([204, 205, 304])("status %i has no body and reads nothing", async (status) => {
    const calls = fakeHost({ status, statusText: "No Content" });
    const res = await shellFetch("http://127.0.0.1:10003/");
    expect(res.status).toBe(status);
    expect(res.body).toBeNull();
    expect(await res.text()).toBe("");
    expect(calls.some((c) => c.cmd === "plugin:http|fetch_read_body")).toBe(false);
  });

  it("a refused URL rejects with the host's text", async () => {
    fakeHost({ status: 200 });
    await expect(shellFetch("http://127.0.0.1:10004/")).rejects.toThrow(
      "url not allowed on the configured scope: http://127.0.0.1:10004/",
    );
  });

  it("an already aborted signal sends nothing", async () => {
    const calls = fakeHost({ status: 200 });
    const ac = new AbortController();
    ac.abort();
    await expect(shellFetch("http://127.0.0.1:10003/", { signal: ac.signal })).rejects.toMatchObject({ name: "AbortError" });
    expect(calls).toHaveLength(0);
  });

  it("aborting while the body streams cancels it on the host", async () => {
    const calls = fakeHost({ status: 200, chunks: ["a", "b", "c"] });
    const ac = new AbortController();
    const res = await shellFetch("http://127.0.0.1:10003/", { signal: ac.signal });
    const reader = res.body!.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toBe("a");
    ac.abort();
    await expect(reader.read()).rejects.toMatchObject({ name: "AbortError" });
    expect(calls.some((c) => c.cmd === "plugin:http|fetch_cancel_body" || c.cmd === "plugin:http|fetch_cancel")).toBe(true);
  });

  it("fails clearly outside the shell", async () => {
    await expect(shellFetch("http://127.0.0.1:10003/")).rejects.toThrow("shell bridge unavailable");
  });
});
