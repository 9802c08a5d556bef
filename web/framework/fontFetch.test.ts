import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cjkFontPath, fontFetcherWorker, fontLinkOver, loadCjkFont, resetCjkFontSlot, setCjkFontFetcher, type FontAnswer, type FontAsk, type FontReply } from "./fontFetch";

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

describe("font asked of the thread that holds it", () => {
  // The holder's end of a real channel: answers each question the way it is told, or not at all.
  function holder(answer: (ask: FontAsk) => FontAnswer | null) {
    const channel = new MessageChannel();
    const asked: FontAsk[] = [];
    channel.port2.onmessage = (e: MessageEvent<FontAsk>) => {
      asked.push(e.data);
      const a = answer(e.data);
      if (a) channel.port2.postMessage(a);
    };
    const link = fontLinkOver(channel.port1);
    const close = () => (channel.port1.close(), channel.port2.close());
    return { link, asked, close };
  }

  it("gives the holder's bytes and code points without fetching here", async () => {
    const h = holder((ask) =>
      ask.want === "font"
        ? { id: ask.id, reply: { ok: true, status: 200, bytes: fontBytes.slice().buffer } }
        : { id: ask.id, codePoints: new Uint32Array([0x41, 0x6c49]) },
    );
    setCjkFontFetcher(h.link.fetcher);
    const [bytes, points] = await Promise.all([loadCjkFont(), h.link.codePoints()]);
    expect(bytes).toEqual(fontBytes);
    expect([...points!]).toEqual([0x41, 0x6c49]);
    expect(h.asked.map((a) => a.want).sort()).toEqual(["codePoints", "font"]);
    expect(here).not.toHaveBeenCalled();
    h.close();
  });

  it("fetches here when the holder has no font, or is gone while asked or before", async () => {
    const refusing = holder((ask) => ({ id: ask.id, error: "no font here" }));
    expect(await refusing.link.fetcher(cjkFontPath)).toMatchObject({ ok: true, status: 200 });
    expect(await refusing.link.codePoints()).toBeUndefined();
    expect(here).toHaveBeenCalledTimes(1);
    refusing.close();

    const silent = holder(() => null);
    const waiting = [silent.link.fetcher(cjkFontPath), silent.link.codePoints()] as const;
    await vi.waitFor(() => expect(silent.asked).toHaveLength(2), { timeout: 10_000 });
    silent.link.fail();
    const [reply, points] = await Promise.all(waiting);
    expect(new Uint8Array(reply.bytes!)).toEqual(new Uint8Array([5, 5, 5]));
    expect(points).toBeUndefined();
    // once gone, nothing more is asked there
    await silent.link.fetcher(cjkFontPath);
    expect(silent.asked).toHaveLength(2);
    expect(here).toHaveBeenCalledTimes(3);
    silent.close();
  });
});
