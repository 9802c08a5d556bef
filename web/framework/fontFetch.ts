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

/** What the page asks the thread that holds the font: its bytes, or only which characters it has. */
export interface FontAsk {
  id: number;
  want: "font" | "codePoints";
}

/** The holder's answer: the font as a fetch gave it, the code points (null: no font), or why not. */
export type FontAnswer = { id: number; reply: FontReply } | { id: number; codePoints: Uint32Array | null } | { id: number; error: string };

/** The page's side of a port to the thread that holds the font (the document worker). */
export interface FontLink {
  /** The font's bytes copied from there; fetched here when that thread cannot answer. */
  fetcher: FontFetcher;
  /** The font's code points from there; undefined when that thread cannot answer. */
  codePoints: () => Promise<Uint32Array | null | undefined>;
  /** That thread is gone: what waits, and what is asked from now on, is done here. */
  fail: () => void;
}

/**
 * Asks the font of the thread that already holds it, through `port`, so the page never fetches
 * it a second time nor parses it for a character list. Example (on the page, with the document
 * worker's port): `const link = fontLinkOver(port); setCjkFontFetcher(link.fetcher)`.
 */
export function fontLinkOver(port: MessagePort): FontLink {
  let nextId = 1;
  let failed = false;
  const waiting = new Map<number, (answer: FontAnswer | null) => void>();
  port.onmessage = (e: MessageEvent<FontAnswer>) => {
    const settle = waiting.get(e.data.id);
    waiting.delete(e.data.id);
    settle?.(e.data);
  };
  const ask = (want: FontAsk["want"]) =>
    new Promise<FontAnswer | null>((resolve) => {
      if (failed) return resolve(null);
      const id = nextId++;
      waiting.set(id, resolve);
      try {
        port.postMessage({ id, want } satisfies FontAsk);
      } catch {
        waiting.delete(id);
        resolve(null);
      }
    });
  return {
    fetcher: async (path) => {
      const answer = await ask("font");
      return answer && "reply" in answer ? answer.reply : fetchFontHere(path);
    },
    codePoints: async () => {
      const answer = await ask("codePoints");
      return answer && "codePoints" in answer ? answer.codePoints : undefined;
    },
    fail: () => {
      failed = true;
      const all = [...waiting.values()];
      waiting.clear();
      for (const settle of all) settle(null);
    },
  };
}

/** Where the font's code points come from instead of reading the font here; undefined: read it here. */
export type CodePointSource = () => Promise<Uint32Array | null | undefined>;
let codePointSource: CodePointSource | null = null;

/** Set on the page, where the document worker holds the font; null reads the font here. */
export function setCjkCodePointSource(source: CodePointSource | null): void {
  codePointSource = source;
}

/** The source `loadCjkCodePoints` asks first. */
export function cjkCodePointSource(): CodePointSource | null {
  return codePointSource;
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
