import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cjkFontPath, fontFetcherWorker, loadCjkFont, resetCjkFontSlot, setCjkFontFetcher, type FontReply } from "./fontFetch";

const fontBytes = new Uint8Array([0, 1, 0, 0, 9, 8, 7]);

// A fetch worker that answers the way it is told, or fails as a script that cannot load.
class FakeFetchWorker {
  static made: FakeFetchWorker[] = [];
  static answer: "bytes" | "absent" | "network" | "broken" = "bytes";
  onmessage: ((e: { data: FontReply | { error: string } }) => void) | null = null;
  onerror: ((e: { message: string; preventDefault?: () => void }) => void) | null = null;
  asked: string[] = [];
  terminated = false;
  constructor() {
    FakeFetchWorker.made.push(this);
  }
  postMessage(path: string) {
    this.asked.push(path);
    setTimeout(() => {
      const a = FakeFetchWorker.answer;
      if (a === "broken") this.onerror?.({ message: "script failed", preventDefault: () => {} });
      else if (a === "network") this.onmessage?.({ data: { error: "offline" } });
      else if (a === "absent") this.onmessage?.({ data: { ok: false, status: 404 } });
      else this.onmessage?.({ data: { ok: true, status: 200, bytes: fontBytes.slice().buffer } });
    }, 0);
  }
  terminate() {
    this.terminated = true;
  }
}

const here = vi.fn(async () => new Response(new Uint8Array([5, 5, 5]) as BodyInit, { status: 200 }));

beforeEach(() => {
  FakeFetchWorker.made = [];
  FakeFetchWorker.answer = "bytes";
  here.mockClear();
  vi.stubGlobal("fetch", here);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  setCjkFontFetcher(null);
  resetCjkFontSlot();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const viaWorker = () => setCjkFontFetcher(fontFetcherWorker(() => new FakeFetchWorker() as unknown as Worker));

describe("font fetched by a worker of its own", () => {
  it("gives the worker's bytes, fetched once, and ends the worker", async () => {
    viaWorker();
    const [a, b] = await Promise.all([loadCjkFont(), loadCjkFont()]);
    expect(a).toEqual(fontBytes);
    expect(b).toBe(a);
    expect(FakeFetchWorker.made).toHaveLength(1);
    expect(FakeFetchWorker.made[0]!.asked).toEqual([cjkFontPath]);
    expect(FakeFetchWorker.made[0]!.terminated).toBe(true);
    expect(here).not.toHaveBeenCalled();
  });

  it.each<[string, () => void]>([
    ["a worker whose script fails", () => (FakeFetchWorker.answer = "broken")],
    ["a worker whose fetch fails", () => (FakeFetchWorker.answer = "network")],
    [
      "a worker that cannot start",
      () =>
        setCjkFontFetcher(
          fontFetcherWorker(() => {
            throw new Error("no nested workers");
          }),
        ),
    ],
  ])("fetches here after %s", async (_name, spoil) => {
    viaWorker();
    spoil();
    expect(await loadCjkFont()).toEqual(new Uint8Array([5, 5, 5]));
    expect(here).toHaveBeenCalledWith(cjkFontPath);
  });

  it("has no font when the font is absent, and says so", async () => {
    viaWorker();
    FakeFetchWorker.answer = "absent";
    expect(await loadCjkFont()).toBeNull();
    expect(vi.mocked(console.warn).mock.calls.some((c) => c[0] === "[font] CJK font not found at" && c[2] === "status=" && c[3] === 404)).toBe(true);
    expect(here).not.toHaveBeenCalled();
  });

  it("has no font when the fetch fails there and here, and says so", async () => {
    viaWorker();
    FakeFetchWorker.answer = "network";
    here.mockRejectedValueOnce(new TypeError("offline"));
    expect(await loadCjkFont()).toBeNull();
    expect(vi.mocked(console.warn).mock.calls.some((c) => c[0] === "[font] CJK font load failed")).toBe(true);
  });
});

describe("font fetch worker", () => {
  it("answers with the bytes moved, a missing font's status, or the error", async () => {
    const posted: { reply: FontReply | { error: string }; transfer: Transferable[] }[] = [];
    const scope: { onmessage: ((e: { data: string }) => Promise<void>) | null; postMessage: (r: never, t?: Transferable[]) => void } = {
      onmessage: null,
      postMessage: (reply, transfer = []) => posted.push({ reply, transfer }),
    };
    vi.stubGlobal("self", scope);
    await import("./fontFetchWorker");
    const replies: Record<string, () => Promise<Response>> = {
      "/ok.ttf": async () => new Response(fontBytes as BodyInit, { status: 200 }),
      "/gone.ttf": async () => new Response("no", { status: 404 }),
      "/down.ttf": async () => {
        throw new TypeError("offline");
      },
    };
    vi.stubGlobal("fetch", (path: string) => replies[path]!());
    for (const path of Object.keys(replies)) await scope.onmessage!({ data: path });
    const [ok, gone, down] = posted;
    expect(ok!.reply).toMatchObject({ ok: true, status: 200 });
    expect(new Uint8Array((ok!.reply as FontReply).bytes!)).toEqual(fontBytes);
    expect(ok!.transfer).toEqual([(ok!.reply as FontReply).bytes]);
    expect(gone).toEqual({ reply: { ok: false, status: 404 }, transfer: [] });
    expect(down).toEqual({ reply: { error: "offline" }, transfer: [] });
  });
});
