// The CJK font's bytes, fetched once for the page's life; parsing them is fonts.ts's job.
export const cjkFontPath = "/fonts/cjk.ttf";

// One slot for the page's lifetime: undefined = not tried, null = failed, else the bytes.
let fontSlot: Uint8Array | null | undefined;
let pending: Promise<Uint8Array | null> | null = null;

export function loadCjkFont(): Promise<Uint8Array | null> {
  if (fontSlot !== undefined) return Promise.resolve(fontSlot);
  if (pending) return pending;
  pending = fetchFont().then((bytes) => {
    fontSlot = bytes;
    pending = null;
    return bytes;
  });
  return pending;
}

/** What fetching the font gave: its status, and its bytes when it arrived. */
export interface FontReply {
  ok: boolean;
  status: number;
  bytes?: ArrayBuffer;
}

export type FontFetcher = (path: string) => Promise<FontReply>;

/** The font fetched on this thread. */
export const fetchFontHere: FontFetcher = async (path) => {
  const reply = await fetch(path);
  if (!reply.ok) {
    await reply.body?.cancel().catch(() => {});
    return { ok: false, status: reply.status };
  }
  return { ok: true, status: reply.status, bytes: await reply.arrayBuffer() };
};

let fetcher: FontFetcher = fetchFontHere;

/** How the font is fetched (null: on this thread); set before the first `loadCjkFont`. */
export function setCjkFontFetcher(f: FontFetcher | null): void {
  fetcher = f ?? fetchFontHere;
}

/**
 * The font fetched by a worker of its own, its bytes moved back: a thread busy loading modules
 * reads a 15 MB body slowly, a thread with nothing else to do at full speed. When that worker
 * cannot start, fails, or its fetch fails, the font is fetched here. Example (in the document worker):
 * `setCjkFontFetcher(fontFetcherWorker(() => new Worker(new URL("./fontFetchWorker.ts", import.meta.url), { type: "module" })))`.
 */
export function fontFetcherWorker(makeWorker: () => Worker): FontFetcher {
  return (path) => {
    let worker: Worker;
    try {
      worker = makeWorker();
    } catch {
      return fetchFontHere(path);
    }
    return new Promise<FontReply>((resolve) => {
      worker.onmessage = (e: MessageEvent<FontReply | { error: string }>) => {
        worker.terminate();
        // a fetch that failed there (a worker's fetch refused, the network) is tried here
        resolve("error" in e.data ? fetchFontHere(path) : e.data);
      };
      worker.onerror = (e) => {
        e.preventDefault?.();
        worker.terminate();
        resolve(fetchFontHere(path));
      };
      worker.postMessage(path);
    });
  };
}

async function fetchFont(): Promise<Uint8Array | null> {
  try {
    console.log("[font] loading CJK font from", cjkFontPath);
    const reply = await fetcher(cjkFontPath);
    if (!reply.ok || !reply.bytes) {
      console.warn("[font] CJK font not found at", cjkFontPath, "status=", reply.status);
      return null;
    }
    const bytes = new Uint8Array(reply.bytes);
    console.log("[font] CJK font loaded, size=", bytes.byteLength);
    return bytes;
  } catch (err) {
    console.warn("[font] CJK font load failed", err);
    return null;
  }
}

/** Fills the font slot directly (Node runs have no page origin to fetch from). */
export function provideCjkFontBytes(bytes: Uint8Array | null): void {
  fontSlot = bytes;
  pending = null;
}

/** Back to "not yet tried". */
export function resetCjkFontSlot(): void {
  fontSlot = undefined;
  pending = null;
}
