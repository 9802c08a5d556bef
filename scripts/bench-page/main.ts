// Builds a long sheet the way the page does (in the document worker, or on the page) while a
// 10 ms timer runs, and reports the longest gap between its firings.
import "../../web/sheets/sheetWorkerStart";
import { buildSheet, resetSheetWorker, setSheetWorkerFactory } from "../../web/framework/sheetBuild";
import { getGenerator } from "../../web/sheets/registry";

const startWorker = () =>
  setSheetWorkerFactory(() => new Worker(new URL("../../web/sheets/sheetWorker.ts", import.meta.url), { type: "module" }));

let current: string | null = null;

// The worker lives on between runs of one mode, as it does in the page.
async function run(mode: "worker" | "page" | "idle", code: string, params: Record<string, unknown>) {
  if (mode !== current && mode !== "idle") {
    resetSheetWorker();
    if (mode === "worker") startWorker();
    else setSheetWorkerFactory(null);
    current = mode;
  }
  const gen = getGenerator(code);
  if (!gen) throw new Error(`no generator ${code}`);
  const full = { ...(gen.defaultParams as Record<string, unknown>), ...params };
  if (mode !== "idle") await buildSheet(gen, full); // font, pictures and worker start-up out of the way
  let last = performance.now();
  let longest = 0;
  let ticks = 0;
  const timer = setInterval(() => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    ticks++;
  }, 10);
  const t0 = performance.now();
  // idle: the same timer with nothing built, for the machine's own noise
  const { bytes } =
    mode === "idle"
      ? await new Promise<{ bytes: Uint8Array }>((r) => setTimeout(() => r({ bytes: new Uint8Array() }), 800))
      : await buildSheet(gen, { ...full, seed: 2 });
  const ms = performance.now() - t0;
  // one more firing, so a block at the end counts too
  await new Promise((r) => setTimeout(r, 30));
  clearInterval(timer);
  return { mode, ms: Math.round(ms), longestGapMs: Math.round(longest), ticks, bytes: bytes.length };
}


// The first document of a fresh page: worker start-up, font and picture fetches included.
// `settle`: the page has loaded this many ms before the document is asked for (its worker started
// at load, as the page starts it); 0: a worker started with the document.
async function first(code: string, settle = 0) {
  const gen = getGenerator(code);
  if (!gen) throw new Error(`no generator ${code}`);
  if (settle > 0) await new Promise((r) => setTimeout(r, settle));
  else resetSheetWorker();
  startWorker();
  const t0 = performance.now();
  const { bytes } = await buildSheet(gen, gen.defaultParams as never);
  return { ms: Math.round(performance.now() - t0), bytes: bytes.length };
}

// The font alone, fetched the way the worker fetches it, for "within N ms plus the font fetch".
async function fontFetch() {
  const t0 = performance.now();
  const buf = await (await fetch("/fonts/cjk.ttf")).arrayBuffer();
  return { ms: Math.round(performance.now() - t0), bytes: buf.byteLength };
}

(window as unknown as { __bench: unknown }).__bench = { run, first, fontFetch };
