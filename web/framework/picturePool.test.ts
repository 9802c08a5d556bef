import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { GenerateOptions } from "./contract";
import { addSheetPage, finishSheetDocument, generateSheet, setupSheetDocument } from "./document";
import { provideCjkFontBytes, resetCjkFontSlot } from "./fonts";
import { makePng } from "./nodeSupport";
import { picturePoolSize, startPicturePool, warmPicturePool, type PictureJob, type PictureReply } from "./picturePool";
import { preparesInParallel, setPicturePreparer } from "./pictureStore";
import { flashcardImageUrls, imageCache, setImageFetch } from "./pictures";

// The picture worker module runs in this process. Its replies go back to the fake worker that
// was sent the job, as structured clones moving what the worker transfers; each fake worker
// answers after its own delay, so pictures come back in another order than they were asked for.
const workerScope: {
  onmessage: ((e: { data: PictureJob }) => void) | null;
  postMessage: (reply: PictureReply, transfer?: Transferable[]) => void;
} = { onmessage: null, postMessage: () => {} };
const owners = new Map<number, FakeWorker>();
const answered: number[] = [];
let workers: FakeWorker[] = [];
let failOnJob: ((w: FakeWorker) => boolean) | null = null;
// When the fake workers say they are ready: at once, when the tenth picture is asked for, or never.
let announceReady: "at once" | "at the tenth picture" | "never" = "at once";

class FakeWorker {
  onmessage: ((e: { data: PictureReply }) => void) | null = null;
  onerror: ((e: { message: string; preventDefault?: () => void }) => void) | null = null;
  jobs = 0;
  transferred = 0;
  terminated = false;
  delivered = 0;
  readonly delayMs: number;
  constructor() {
    this.delayMs = 12 - 4 * workers.length;
    workers.push(this);
    // loaded at once: says so as soon as the pool listens
    if (announceReady === "at once") queueMicrotask(() => this.sayReady());
  }
  postMessage(job: PictureJob) {
    this.jobs++;
    if (failOnJob?.(this)) {
      setTimeout(() => this.onerror?.({ message: "worker died", preventDefault: () => {} }), 0);
      return;
    }
    const data = structuredClone(job);
    owners.set(data.id, this);
    setTimeout(() => workerScope.onmessage?.({ data }), this.delayMs);
  }
  terminate() {
    this.terminated = true;
  }
  sayReady() {
    this.onmessage?.({ data: { ready: true } });
  }
}

const keys = [...flashcardImageUrls.keys()].slice(600, 624);
// A picture of its own per key, so a picture embedded in another's place changes the bytes.
const pictures = new Map(
  keys.map((key, i) => [new URL(flashcardImageUrls.get(key)!).pathname, makePng(4 + (i % 5), 3 + (i % 3), (x, y) => [i * 9, x * 30, y * 40, 255 - i * 7])]),
);

function serve(broken: Set<string> = new Set()) {
  let asked = 0;
  setImageFetch(async (input) => {
    if (++asked === 10 && announceReady === "at the tenth picture") for (const w of workers) w.sayReady();
    const path = new URL(String(input)).pathname;
    const png = broken.has(path) ? new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]) : pictures.get(path);
    return new Response(png as BodyInit, { status: 200 });
  });
}

// Asks for its pictures one by one, as most generators do.
async function sheet(_params: unknown, options?: GenerateOptions) {
  const doc = await setupSheetDocument({ tag: "test", params: {}, options });
  const page = addSheetPage(doc);
  for (const [i, key] of keys.entries()) {
    const img = await doc.image(key);
    if (img) page.drawImage(img, { x: 20 * i, y: 400, width: 10, height: 10 });
  }
  return finishSheetDocument(doc, options);
}

// Built from fresh picture bytes, so nothing prepared before is reused.
async function build(pool: number) {
  imageCache.clear();
  setPicturePreparer(null);
  workers = [];
  if (pool > 0) expect(startPicturePool(() => new FakeWorker() as unknown as Worker, pool)).toBe(pool);
  return generateSheet(sheet, {});
}

beforeAll(async () => {
  vi.stubGlobal("self", workerScope);
  await import("./pictureWorker");
  vi.unstubAllGlobals();
  workerScope.postMessage = (reply, transfer = []) => {
    if (!("id" in reply)) return; // the module's own "ready"; each fake worker says it itself
    const owner = owners.get(reply.id)!;
    owner.transferred += transfer.length;
    answered.push(reply.id);
    const data = structuredClone(reply, { transfer });
    setTimeout(() => {
      if (owner.terminated) return; // a terminated worker says nothing more
      owner.delivered++;
      owner.onmessage?.({ data });
    }, 0);
  };
});

beforeEach(() => {
  provideCjkFontBytes(null);
  vi.stubGlobal("Worker", FakeWorker);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(Date.UTC(2026, 5, 7, 8, 30, 59)));
  answered.length = 0;
  failOnJob = null;
  announceReady = "at once";
});
afterEach(() => {
  vi.useRealTimers();
  setImageFetch(null);
  setPicturePreparer(null);
  resetCjkFontSlot();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("picture pool", () => {
  it("writes the document byte for byte as when prepared here, though the workers answer out of order", async () => {
    serve();
    const here = await build(0);
    expect(here.missingPictures).toEqual([]);
    const pooled = await build(3);
    expect(pooled.missingPictures).toEqual([]);
    expect(Buffer.from(pooled.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(workers.map((w) => w.jobs).reduce((a, b) => a + b)).toBe(keys.length);
    expect(workers.every((w) => w.jobs >= 4)).toBe(true);
    expect(workers.every((w) => w.transferred >= w.jobs)).toBe(true); // streams moved back
    const sorted = [...answered].sort((a, b) => a - b);
    expect(answered).not.toEqual(sorted);
  });

  it.each<[string, typeof announceReady, (queued: number) => boolean]>([
    ["no worker is ever ready: all here", "never", (queued) => queued === 0],
    ["the workers are ready late: the first here, the rest there", "at the tenth picture", (queued) => queued > 0 && queued < keys.length],
  ])("prepares pictures here, one at a time, until a worker is ready (%s)", async (_name, when, expected) => {
    serve();
    const here = await build(0);
    announceReady = when;
    serve(); // counts its pictures afresh
    const pooled = await build(2);
    expect(Buffer.from(pooled.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    const queued = workers.map((w) => w.jobs).reduce((a, b) => a + b);
    expect(expected(queued)).toBe(true);
  });

  it("prepares a failed worker's pictures here and reports a broken picture in the pages' order", async () => {
    const broken = new Set([...pictures.keys()].filter((_, i) => i === 5 || i === 17));
    serve(broken);
    const here = await build(0);
    expect(here.missingPictures.map((m) => m.reason)).toEqual(["embed", "embed"]);
    expect(here.missingPictures.map((m) => m.key)).toEqual([keys[5], keys[17]]);
    failOnJob = (w) => w === workers[1] && w.jobs === 3;
    const pooled = await build(3);
    expect(workers[1]!.terminated).toBe(true);
    expect(pooled.missingPictures).toEqual(here.missingPictures);
    expect(Buffer.from(pooled.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    // what the failed worker had not answered went to the two left, and nothing twice
    expect(workers[0]!.jobs + workers[2]!.jobs + workers[1]!.delivered).toBe(keys.length);
    expect(workers[0]!.delivered + workers[2]!.delivered + workers[1]!.delivered).toBe(keys.length);
  });

  it("ends its workers after a while with nothing to prepare, and starts them again when asked", async () => {
    serve();
    const here = await build(0);
    imageCache.clear();
    setPicturePreparer(null);
    workers = [];
    expect(startPicturePool(() => new FakeWorker() as unknown as Worker, 2, { idleMs: 200 })).toBe(2);
    const first = await generateSheet(sheet, {});
    expect(Buffer.from(first.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    // waits (bounded) for the idle time to pass
    for (let i = 0; i < 300 && !workers.every((w) => w.terminated); i++) await new Promise((r) => setTimeout(r, 10));
    expect(workers.every((w) => w.terminated)).toBe(true);
    expect(preparesInParallel()).toBe(true);
    const before = workers.length;
    imageCache.clear();
    const again = await generateSheet(sheet, {});
    expect(Buffer.from(again.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(workers.length).toBe(before + 2);
    expect(workers.slice(before).reduce((n, w) => n + w.jobs, 0)).toBeGreaterThan(0);
  });

  it("starts its ended workers again when a document is likely, keeps running ones, and ends them if none comes", () => {
    vi.useFakeTimers();
    workers = [];
    expect(startPicturePool(() => new FakeWorker() as unknown as Worker, 2, { idleMs: 200 })).toBe(2);
    const ended = () => workers.map((w) => w.terminated);
    vi.advanceTimersByTime(190);
    warmPicturePool(); // running: another idle spell from here
    vi.advanceTimersByTime(150);
    expect(ended()).toEqual([false, false]);
    vi.advanceTimersByTime(60);
    expect(ended()).toEqual([true, true]);
    warmPicturePool();
    warmPicturePool(); // started once, not twice
    expect(ended()).toEqual([true, true, false, false]);
    expect(preparesInParallel()).toBe(true);
    expect(workers.every((w) => w.jobs === 0)).toBe(true);
    vi.advanceTimersByTime(210);
    expect(ended()).toEqual([true, true, true, true]);
  });

  it("prepares here when every worker fails or none can start", async () => {
    serve();
    const here = await build(0);
    failOnJob = () => true;
    const pooled = await build(2);
    expect(Buffer.from(pooled.bytes).equals(Buffer.from(here.bytes))).toBe(true);
    expect(preparesInParallel()).toBe(false);

    vi.stubGlobal("Worker", undefined);
    expect(startPicturePool(() => new FakeWorker() as unknown as Worker, 2)).toBe(0);
    expect(preparesInParallel()).toBe(false);
    vi.stubGlobal("Worker", FakeWorker);
    const thrown = startPicturePool(() => {
      throw new Error("nested workers unavailable");
    }, 2);
    expect(thrown).toBe(0);
    expect(preparesInParallel()).toBe(false);
  });

  it.each([
    [undefined, 2],
    [1, 2],
    [4, 2],
    [6, 3],
    [8, 4],
    [32, 4],
  ])("sizes the pool by the cores: %s cores, %s workers", (cores, size) => {
    expect(picturePoolSize(cores)).toBe(size);
  });
});
