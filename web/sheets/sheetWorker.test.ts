import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { MissingPicture } from "../framework/contract";
import { generateSheet } from "../framework/document";
import { cjkFontPath, fontLinkOver } from "../framework/fontFetch";
import { loadCjkFont, provideCjkFontBytes, resetCjkFontSlot } from "../framework/fonts";
import { cjkFontBytesForTests } from "../framework/nodeSupport";
import { startPicturePool } from "../framework/picturePool";
import { fontHasCharacter } from "../shell/fontCmap";
import type { PageLink } from "./sheetWorker";
import { setImageFetch } from "../framework/pictures";
import { getGenerator } from "./registry";
import { buildSheet, resetSheetWorker, setSheetWorkerFactory, type SheetJob, type SheetReply } from "../framework/sheetBuild";

// The worker module runs in this process: its `self` is a scope object, and a fake Worker carries
// every message both ways as a structured clone, moving what the sender transfers.
const workerScope: {
  onmessage: ((e: { data: SheetJob | PageLink }) => void) | null;
  postMessage: (reply: SheetReply, transfer?: Transferable[]) => void;
} = { onmessage: null, postMessage: () => {} };

class FakeWorker {
  onmessage: ((e: { data: SheetReply }) => void) | null = null;
  onerror: ((e: { message: string; preventDefault?: () => void }) => void) | null = null;
  jobs: SheetJob[] = [];
  transferred = 0;
  /** A worker whose script never ran: it takes jobs and never answers them. */
  deaf = false;
  constructor() {
    workerScope.postMessage = (reply, transfer = []) => {
      this.transferred += transfer.length;
      const data = structuredClone(reply, { transfer });
      setTimeout(() => this.onmessage?.({ data }), 0);
    };
  }
  postMessage(job: SheetJob) {
    const data = structuredClone(job) as SheetJob;
    this.jobs.push(data);
    if (!this.deaf) setTimeout(() => workerScope.onmessage?.({ data }), 0);
  }
  terminate() {}
}

const maze = getGenerator("maze")!;
const params = { ...maze.defaultParams, count: 2 };

beforeAll(async () => {
  vi.stubGlobal("self", workerScope);
  await import("./sheetWorker");
  vi.unstubAllGlobals();
});

let made: FakeWorker[] = [];
beforeEach(() => {
  made = [];
  vi.stubGlobal("Worker", FakeWorker);
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(Date.UTC(2026, 5, 7, 8, 30, 59)));
  provideCjkFontBytes(null);
  setImageFetch(async () => new Response(null, { status: 404 }));
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  setSheetWorkerFactory(null);
  resetSheetWorker();
  setImageFetch(null);
  resetCjkFontSlot();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const startFake = () =>
  setSheetWorkerFactory(() => {
    const w = new FakeWorker();
    made.push(w);
    return w as unknown as Worker;
  });

describe("buildSheet", () => {
  it("builds in the worker by code: the page's bytes and misses, the bytes moved, the report filled", async () => {
    startFake();
    const here = await generateSheet(maze.generatePdf, params, { withAnswer: true });
    const report = { missingPictures: [] as MissingPicture[] };
    const there = await buildSheet(maze, params, { withAnswer: true, report });
    expect(made).toHaveLength(1);
    expect(made[0]!.jobs).toEqual([{ id: expect.any(Number), code: "maze", params, options: { withAnswer: true } }]);
    expect(made[0]!.transferred).toBe(1);
    expect(Buffer.from(there.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(there.missingPictures).toEqual(here.missingPictures);
    expect(report.missingPictures).toEqual(there.missingPictures);
    // one worker serves every later document
    await buildSheet(maze, { ...params, seed: 5 });
    expect(made).toHaveLength(1);
    expect(made[0]!.jobs).toHaveLength(2);
  });

  it("passes the worker's error on as a rejection with its message", async () => {
    startFake();
    const run = workerScope.onmessage!;
    workerScope.onmessage = (e) => run({ data: { ...e.data, code: "no-such-code" } });
    try {
      await expect(buildSheet(maze, params)).rejects.toThrow("generator 未注册: no-such-code");
    } finally {
      workerScope.onmessage = run;
    }
    expect(made[0]!.jobs).toHaveLength(1);
  });

  it.each([
    ["no worker factory (Node, a worker module)", () => {}],
    ["no Worker in the engine", () => (startFake(), vi.stubGlobal("Worker", undefined))],
    ["a factory that throws", () => setSheetWorkerFactory(() => { throw new Error("no module workers"); })],
  ])("builds on the page with %s", async (_name, arrange) => {
    arrange();
    const here = await generateSheet(maze.generatePdf, params);
    const got = await buildSheet(maze, params);
    expect(Buffer.from(got.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(made.flatMap((w) => w.jobs)).toEqual([]);
  });

  it("builds by the code it is given: the builder is only for the page, which builds every waiting job when the worker dies", async () => {
    startFake();
    // the worker builds the code's own generator; the builder beside it is not called
    const own = vi.fn(async () => new Uint8Array([7]));
    const here = await generateSheet(maze.generatePdf, params);
    const there = await buildSheet({ code: "maze", generatePdf: own }, params);
    expect(Buffer.from(there.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(own).not.toHaveBeenCalled();
    expect(made[0]!.jobs.map((j) => j.code)).toEqual(["maze"]);

    // the worker script fails to load: the jobs already posted are built here instead
    made[0]!.deaf = true;
    const waiting = buildSheet({ code: "maze", generatePdf: own }, params);
    await vi.waitFor(() => expect(made[0]!.jobs.length).toBe(2), { timeout: 5000 });
    made[0]!.onerror?.({ message: "import failed" });
    const got = await waiting;
    expect(got.bytes).toEqual(new Uint8Array([7]));
    expect(own).toHaveBeenCalledTimes(1);
    // and later documents too, without starting another worker
    expect(Buffer.from((await buildSheet(maze, params)).bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(made).toHaveLength(1);
    expect(made[0]!.jobs).toHaveLength(2);
  });
});

describe("the page's link to the worker", () => {
  // The page's end of the link the worker is given, as the page's entry makes it.
  function linked() {
    const channel = new MessageChannel();
    workerScope.onmessage!({ data: { link: channel.port2 } });
    return { font: fontLinkOver(channel.port1), port: channel.port1, close: () => (channel.port1.close(), channel.port2.close()) };
  }

  it("gives the page a copy of the worker's font and the characters it has", async () => {
    const bytes = cjkFontBytesForTests();
    provideCjkFontBytes(bytes);
    const here = vi.fn();
    vi.stubGlobal("fetch", here);
    const { font, close } = linked();
    const reply = await font.fetcher(cjkFontPath);
    expect(reply.ok).toBe(true);
    expect(Buffer.from(reply.bytes!).equals(Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength))).toBe(true);
    // a copy: the worker's own bytes stay whole for its documents
    expect((await loadCjkFont())!.byteLength).toBe(bytes.byteLength);
    const points = (await font.codePoints())!;
    const has = fontHasCharacter(bytes)!;
    expect(points.length).toBeGreaterThan(20_000);
    expect([...points].filter((cp) => !has(cp))).toEqual([]);
    expect([0x6c49, 0x5b57, 0x41].every((cp) => points.includes(cp))).toBe(true); // 汉 字 A
    expect(here).not.toHaveBeenCalled();
    close();
  });

  it("sends the page to its own fetch when the worker has no font", async () => {
    provideCjkFontBytes(null);
    const here = vi.fn(async () => new Response(new Uint8Array([4, 4]) as BodyInit, { status: 200 }));
    vi.stubGlobal("fetch", here);
    const { font, close } = linked();
    expect(new Uint8Array((await font.fetcher(cjkFontPath)).bytes!)).toEqual(new Uint8Array([4, 4]));
    expect(await font.codePoints()).toBeUndefined();
    expect(here).toHaveBeenCalledWith(cjkFontPath);
    close();
  });

  it("starts the picture workers again when the page says a document is likely", async () => {
    const pictureWorkers: { terminated: boolean }[] = [];
    class PictureWorker {
      onmessage = null;
      onerror = null;
      terminated = false;
      constructor() {
        pictureWorkers.push(this);
      }
      postMessage() {}
      terminate() {
        this.terminated = true;
      }
    }
    vi.stubGlobal("Worker", PictureWorker);
    expect(startPicturePool(() => new PictureWorker() as unknown as Worker, 2, { idleMs: 20 })).toBe(2);
    await vi.waitFor(() => expect(pictureWorkers.every((w) => w.terminated)).toBe(true), { timeout: 10_000 });
    const { port, close } = linked();
    port.postMessage({ likely: true });
    await vi.waitFor(() => expect(pictureWorkers).toHaveLength(4), { timeout: 10_000 });
    close();
  });
});
