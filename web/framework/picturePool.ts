// A few picture workers that decode and deflate pictures in parallel for the document worker. Each
// runs pictureStore's own preparation, so the streams are the same bytes; the order pictures take
// in a document is kept by the document, not here. Where no worker can start, or one fails, its
// pictures are prepared in the document worker as before.
// This module loads nothing heavy (pictureStore and pdf-lib only when a picture must be prepared
// here), so the document worker can start its pool before anything else has loaded.
import { setPicturePreparer, type EmbedCost, type PictureSource, type Preparer } from "./picturePreparer";

const preparePicture: Preparer = (source) => import("./pictureStore").then((store) => store.preparePicture(source));

export interface PictureJob {
  id: number;
  source: PictureSource;
}

/** A job's answer, or `ready` once a worker has loaded and can take jobs at full speed. */
export type PictureReply = { id: number; cost: EmbedCost } | { id: number; error: string } | { ready: true };

interface Job {
  source: PictureSource;
  resolve: (cost: EmbedCost | Error) => void;
}

interface Slot {
  worker: Worker;
  jobs: Map<number, Job>;
  ready: boolean;
}

/** 2 to 4 workers: half the machine's cores, leaving the page and the document worker theirs. */
export function picturePoolSize(cores: number | undefined): number {
  return Math.min(4, Math.max(2, Math.floor((cores ?? 2) / 2)));
}

export interface PoolOptions {
  /** Workers are ended after this long with nothing to prepare, and started again when asked
   * (a picture, or `warmPicturePool`). */
  idleMs?: number;
}

/**
 * Starts the pool and routes every picture preparation through it. Example (in the document
 * worker): `startPicturePool(() => new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" }))`.
 * Returns how many workers started (0: everything stays here).
 */
export function startPicturePool(
  makeWorker: () => Worker,
  size = picturePoolSize(globalThis.navigator?.hardwareConcurrency),
  options: PoolOptions = {},
): number {
  if (typeof Worker === "undefined") return 0;
  const slots: Slot[] = [];
  let nextId = 1;
  // Ended while idle (not failed): the next picture starts them again.
  let released = false;
  let idleTimer: ReturnType<typeof setTimeout> | null = null;

  // Pictures wait here until a worker has said it is ready; meanwhile they are prepared here, one
  // at a time, so a sheet of a few pictures need not wait for the workers to load.
  const backlog: Job[] = [];
  let hereBusy = false;

  const send = (slot: Slot, job: Job) => {
    const id = nextId++;
    slot.jobs.set(id, job);
    try {
      // copied, not moved: the picture cache keeps its bytes, a sheet may keep its pixels
      slot.worker.postMessage({ id, source: job.source } satisfies PictureJob);
    } catch (err) {
      retire(slot, err);
    }
  };

  const pump = () => {
    while (backlog.length > 0) {
      // each to the least busy ready worker (asked afresh: a send that fails retires its worker)
      const ready = slots.filter((s) => s.ready);
      if (ready.length === 0) break;
      send(ready.reduce((a, b) => (b.jobs.size < a.jobs.size ? b : a)), backlog.shift()!);
    }
    if (hereBusy || backlog.length === 0) return;
    const job = backlog.shift()!;
    hereBusy = true;
    void preparePicture(job.source).then((cost) => {
      hereBusy = false;
      job.resolve(cost);
      pump();
      idleCheck();
    });
  };

  const idleCheck = () => {
    if (options.idleMs === undefined || released || slots.length === 0) return;
    if (idleTimer !== null) clearTimeout(idleTimer);
    idleTimer = null;
    if (hereBusy || backlog.length > 0 || slots.some((s) => s.jobs.size > 0)) return;
    idleTimer = setTimeout(() => {
      idleTimer = null;
      if (hereBusy || backlog.length > 0 || slots.some((s) => s.jobs.size > 0)) return;
      // Their memory back while no sheet is being made.
      for (const slot of slots.splice(0)) slot.worker.terminate();
      released = true;
    }, options.idleMs);
  };

  const retire = (slot: Slot, reason: unknown) => {
    const at = slots.indexOf(slot);
    if (at < 0) return;
    console.warn("[picture-pool] worker_failed, preparing here", reason);
    slots.splice(at, 1);
    slot.worker.terminate();
    if (slots.length === 0) setPicturePreparer(null);
    backlog.push(...slot.jobs.values());
    slot.jobs.clear();
    pump();
  };

  const wake = () => {
    if (!released) return;
    released = false;
    spawn();
    if (slots.length === 0) setPicturePreparer(null); // none could start again: here from now on
  };

  const prepare = (source: PictureSource): Promise<EmbedCost | Error> =>
    new Promise((resolve) => {
      if (idleTimer !== null) clearTimeout(idleTimer);
      idleTimer = null;
      wake();
      backlog.push({ source, resolve });
      pump();
    });

  const spawn = () => {
    for (let i = 0; i < size; i++) {
      let worker: Worker;
      try {
        worker = makeWorker();
      } catch (err) {
        console.warn("[picture-pool] unavailable", err);
        break;
      }
      const slot: Slot = { worker, jobs: new Map(), ready: false };
      worker.onmessage = (e: MessageEvent<PictureReply>) => {
        const reply = e.data;
        if ("ready" in reply) {
          slot.ready = true;
          pump();
          return;
        }
        const job = slot.jobs.get(reply.id);
        if (!job) return;
        slot.jobs.delete(reply.id);
        job.resolve("cost" in reply ? reply.cost : new Error(reply.error));
        idleCheck();
      };
      worker.onerror = (e) => {
        e.preventDefault?.();
        retire(slot, e.message || "worker error");
      };
      slots.push(slot);
    }
  };
  spawn();
  if (slots.length > 0) setPicturePreparer(prepare);
  idleCheck();
  // a document is likely: workers ended while idle start again (and load meanwhile), running
  // ones are kept another idle spell
  warmCurrent = slots.length > 0 ? () => (wake(), idleCheck()) : null;
  return slots.length;
}

let warmCurrent: (() => void) | null = null;

/**
 * Tells the pool a document is likely soon (the pointer over a card): its workers, ended while
 * idle, start again now rather than with the first picture, and running ones stay another idle
 * spell. Example (in the document worker, on the page's word): `warmPicturePool()`.
 */
export function warmPicturePool(): void {
  warmCurrent?.();
}
