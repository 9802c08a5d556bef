import { flashcardFolders, pictureVersionQuery, versionedFolders, versionedKeys } from "./pictureTable";

/** Where the pictures come from; a build setting. */
export const contentHost: string = (
  (import.meta.env?.VITE_CONTENT_HOST as string | undefined) || "http://127.0.0.1:10003"
).replace(/\/+$/, "");

export const imageFetchTimeoutMs = 4000;
export const preloadTimeoutMs = 8000;
export const whiteThreshold = 235;
export const transparentBackgroundFolders = [
  "/country-flags/",
  "/chinese-festival/",
  "/solar-terms/",
  "/chinese-zodiac/",
] as const;

function buildUrlTable(host: string): Map<string, string> {
  const table = new Map<string, string>();
  const fullyVersioned = new Set(versionedFolders);
  for (const [folder, keys] of flashcardFolders) {
    const someVersioned = new Set(versionedKeys[folder] ?? []);
    for (const key of keys) {
      const query = fullyVersioned.has(folder) || someVersioned.has(key) ? pictureVersionQuery : "";
      table.set(key, `${host}/mirelo/flashcard/${folder}/${key}.png${query}`);
    }
  }
  return table;
}

/** Image key → URL of its colour picture. */
export const flashcardImageUrls: ReadonlyMap<string, string> = buildUrlTable(contentHost);

export function flashcardImageUrl(key: string): string | undefined {
  return flashcardImageUrls.get(key);
}

/** URL → bytes of every picture that arrived; kept for the page's life. Failures are never kept here. */
export const imageCache = new Map<string, Uint8Array | null>();

/** Requests to the content host at once, as a browser allows per host. */
export const maxRequestsInFlight = 6;

type FetchFn = typeof fetch;
let fetchImpl: FetchFn | null = null;

/** Lets Node runs answer picture requests without a content host. */
export function setImageFetch(fn: FetchFn | null): void {
  fetchImpl = fn;
}

/** "absent": the content host has no such picture (or the table no URL); "failed": it did not arrive. */
export type PictureFailure = "absent" | "failed";
export type PictureResult = { bytes: Uint8Array } | { failure: PictureFailure };

let inFlight = 0;
const waiting: (() => void)[] = [];

async function withSlot<T>(task: () => Promise<T>): Promise<T> {
  if (inFlight >= maxRequestsInFlight) await new Promise<void>((resolve) => waiting.push(resolve));
  else inFlight++;
  try {
    return await task();
  } finally {
    const next = waiting.shift();
    if (next) next(); // the slot passes straight on
    else inFlight--;
  }
}

// One attempt; the time limit starts when the request is sent, not while it waits for a slot.
async function attempt(url: string): Promise<PictureResult & { retry?: boolean }> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined = setTimeout(() => controller.abort(), imageFetchTimeoutMs);
  const clear = () => {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
  try {
    const reply = await (fetchImpl ?? fetch)(url, { signal: controller.signal });
    clear(); // the limit covers the status only, not the body
    if (!reply.ok) {
      console.warn(`[emoji] cdn fetch failed url=${url} status=${reply.status}`);
      await reply.body?.cancel().catch(() => {});
      const absent = reply.status === 404 || reply.status === 410;
      return { failure: absent ? "absent" : "failed", retry: !absent };
    }
    let bytes: Uint8Array = new Uint8Array(await reply.arrayBuffer());
    if (transparentBackgroundFolders.some((folder) => url.includes(folder))) {
      bytes = await removeWhiteBackground(bytes);
    }
    return { bytes };
  } catch (err) {
    clear();
    console.warn(`[emoji] cdn fetch error url=${url}`, err);
    return { failure: "failed", retry: true };
  }
}

const requests = new Map<string, Promise<PictureResult>>();

// Shared by every document asking while it runs; a timed-out or failed request is tried once more.
function request(url: string): Promise<PictureResult> {
  let pending = requests.get(url);
  if (!pending) {
    pending = (async () => {
      try {
        let r = await withSlot(() => attempt(url));
        if (r.retry) r = await withSlot(() => attempt(url));
        if ("bytes" in r) {
          imageCache.set(url, r.bytes);
          return { bytes: r.bytes };
        }
        return { failure: r.failure };
      } finally {
        requests.delete(url);
      }
    })();
    requests.set(url, pending);
  }
  return pending;
}

/**
 * What one document has met: a failure is remembered here, for this document only, so a later
 * document asks again. Example: `const scope = new PictureScope(); await scope.load(url)`.
 */
export class PictureScope {
  private readonly results = new Map<string, Promise<PictureResult>>();
  private readonly failed = new Set<string>();

  load(url: string | undefined | null): Promise<PictureResult> {
    if (!url) return Promise.resolve({ failure: "absent" });
    const bytes = imageCache.get(url);
    if (bytes) return Promise.resolve({ bytes });
    let result = this.results.get(url);
    if (!result) {
      result = request(url).then((r) => {
        if ("failure" in r) this.failed.add(url);
        return r;
      });
      this.results.set(url, result);
    }
    return result;
  }

  /** True when the picture is at hand or this document already met its failure. */
  settled(url: string): boolean {
    return !!imageCache.get(url) || this.failed.has(url);
  }
}

/** The picture's bytes, or null; never rejects. Without a scope nothing of a failure is kept. */
export async function fetchImage(url: string | undefined | null, scope: PictureScope = new PictureScope()): Promise<Uint8Array | null> {
  const r = await scope.load(url);
  return "bytes" in r ? r.bytes : null;
}

/** Makes the white connected to the border transparent, in place; enclosed white stays. */
export function clearBorderWhite(rgba: Uint8ClampedArray | Uint8Array, w: number, h: number): void {
  const isWhite = (i: number) =>
    rgba[i * 4]! >= whiteThreshold && rgba[i * 4 + 1]! >= whiteThreshold && rgba[i * 4 + 2]! >= whiteThreshold;
  const visited = new Uint8Array(w * h);
  const queue = new Int32Array(w * h);
  let head = 0;
  let tail = 0;
  const visit = (i: number) => {
    if (!visited[i] && isWhite(i)) {
      visited[i] = 1;
      queue[tail++] = i;
    }
  };
  for (let x = 0; x < w; x++) {
    visit(x);
    visit((h - 1) * w + x);
  }
  for (let y = 0; y < h; y++) {
    visit(y * w);
    visit(y * w + w - 1);
  }
  while (head < tail) {
    const i = queue[head++]!;
    rgba[i * 4 + 3] = 0;
    const x = i % w;
    const y = (i - x) / w;
    if (y > 0) visit(i - w);
    if (y < h - 1) visit(i + w);
    if (x > 0) visit(i - 1);
    if (x < w - 1) visit(i + 1);
  }
}

export async function removeWhiteBackground(png: Uint8Array): Promise<Uint8Array> {
  try {
    if (typeof OffscreenCanvas === "undefined" || typeof createImageBitmap === "undefined") return png;
    const bitmap = await createImageBitmap(new Blob([png as BlobPart], { type: "image/png" }));
    const { width: w, height: h } = bitmap;
    const canvas = new OffscreenCanvas(w, h);
    const ctx = canvas.getContext("2d");
    if (!ctx) return png;
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    const image = ctx.getImageData(0, 0, w, h);
    clearBorderWhite(image.data, w, h);
    ctx.putImageData(image, 0, 0);
    const blob = await canvas.convertToBlob({ type: "image/png" });
    return new Uint8Array(await blob.arrayBuffer());
  } catch (err) {
    console.warn("[emoji] transparentize_failed, fallback to raw buffer:", err);
    return png;
  }
}

/** Queues all (at most `maxRequestsInFlight` run at once); 1 for none, 0 when the time limit struck, else the cached share. */
export async function preloadImages(urls: readonly string[], scope: PictureScope = new PictureScope()): Promise<number> {
  const distinct = [...new Set(urls)];
  if (distinct.length === 0) return 1;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<"timeout">((resolve) => {
    timer = setTimeout(() => resolve("timeout"), preloadTimeoutMs);
  });
  const all = Promise.all(distinct.map((url) => fetchImage(url, scope)));
  const first = await Promise.race([all, timeout]);
  clearTimeout(timer);
  if (first === "timeout") {
    console.warn(`[emoji] cdn preload_timeout count=${distinct.length}, continue with cache`);
    return 0;
  }
  return first.filter((b) => b !== null).length / distinct.length;
}
