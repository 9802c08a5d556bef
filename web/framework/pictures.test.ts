import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { clearBorderWhite, fetchImage, setImageFetch, flashcardImageUrl, flashcardImageUrls, imageCache, maxRequestsInFlight, PictureScope, preloadImages } from "./pictures";
import { makePng } from "./nodeSupport";

describe("picture table", () => {
  it("maps 2,047 keys, 304 of them with the version query", () => {
    const urls = [...flashcardImageUrls.values()];
    expect(urls).toHaveLength(2047);
    expect(urls.filter((u) => u.endsWith(".png?v=20260607"))).toHaveLength(304);
    expect(urls.every((u) => /^https?:\/\/[^/]+\/mirelo\/flashcard\/[^/]+\/[^/?]+\.png(\?v=20260607)?$/.test(u))).toBe(true);
  });

  it.each([
    ["apple", "/mirelo/flashcard/fruits/apple.png"],
    ["apricot", "/mirelo/flashcard/fruits/apricot.png?v=20260607"],
    ["zodiac-dragon", "/mirelo/flashcard/chinese-zodiac/zodiac-dragon.png?v=20260607"],
    ["7", "/mirelo/flashcard/numbers/7.png"],
    ["trophy", "/mirelo/flashcard/_extras-shared/trophy.png"],
  ])("%s lives at %s", (key, path) => {
    expect(flashcardImageUrl(key)!.endsWith(path)).toBe(true);
    expect(flashcardImageUrl(key)!.startsWith("http://127.0.0.1:10003/")).toBe(true);
  });

  it("has no URL for an unknown key, and fetching nothing gives null", async () => {
    expect(flashcardImageUrl("no-such-picture")).toBeUndefined();
    expect(await fetchImage(flashcardImageUrl("no-such-picture"))).toBeNull();
  });
});

describe("clearBorderWhite", () => {
  it("makes a 1 × 1 white picture transparent", () => {
    const px = new Uint8ClampedArray([255, 255, 255, 255]);
    clearBorderWhite(px, 1, 1);
    expect([...px]).toEqual([255, 255, 255, 0]);
  });

  it("clears white joined to the border and keeps white enclosed by colour", () => {
    // 7 × 7: white margin, a red ring, a white centre.
    const w = 7;
    const px = new Uint8ClampedArray(w * w * 4);
    for (let y = 0; y < w; y++) {
      for (let x = 0; x < w; x++) {
        const ring = x >= 1 && x <= 5 && y >= 1 && y <= 5 && !(x >= 2 && x <= 4 && y >= 2 && y <= 4);
        px.set(ring ? [200, 0, 0, 255] : [240, 250, 236, 255], (y * w + x) * 4);
      }
    }
    clearBorderWhite(px, w, w);
    const alpha = (x: number, y: number) => px[(y * w + x) * 4 + 3];
    expect(alpha(0, 0)).toBe(0);
    expect(alpha(6, 3)).toBe(0);
    expect(alpha(1, 1)).toBe(255);
    expect(alpha(3, 3)).toBe(255);
    expect(alpha(2, 4)).toBe(255);
  });

  it("treats a pixel below the threshold as drawing", () => {
    const px = new Uint8ClampedArray([234, 255, 255, 255, 255, 255, 255, 255]);
    clearBorderWhite(px, 2, 1);
    expect([px[3], px[7]]).toEqual([255, 0]);
  });
});

describe("fetchImage and preloadImages against a local server", () => {
  let server: Server;
  let base = "";
  const hits = new Map<string, number>();
  const png = makePng(2, 2, () => [10, 200, 30, 255]);

  beforeAll(async () => {
    server = createServer((req, res) => {
      const path = req.url ?? "";
      hits.set(path, (hits.get(path) ?? 0) + 1);
      if (path.startsWith("/ok/")) {
        res.writeHead(200, { "Content-Type": "image/png" });
        res.end(png);
      } else if (path.startsWith("/slow-status/")) {
        setTimeout(() => {
          res.writeHead(200, { "Content-Type": "image/png" });
          res.write(png.subarray(0, 10));
          // the body ends after the status limit would have struck
          setTimeout(() => res.end(png.subarray(10)), 1600);
        }, 2600);
      } else {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  });
  beforeEach(() => {
    hits.clear();
    imageCache.clear();
  });

  it("asks for a 404 once per document and again for the next document", async () => {
    const url = `${base}/missing/a.png`;
    const scope = new PictureScope();
    expect(await scope.load(url)).toEqual({ failure: "absent" });
    expect(await fetchImage(url, scope)).toBeNull();
    expect(hits.get("/missing/a.png")).toBe(1);
    expect(await fetchImage(url, new PictureScope())).toBeNull();
    expect(hits.get("/missing/a.png")).toBe(2);
    expect(imageCache.has(url)).toBe(false);
  });

  it("caches a picture's bytes", async () => {
    const url = `${base}/ok/b.png`;
    expect(await fetchImage(url)).toEqual(png);
    expect(await fetchImage(url)).toEqual(png);
    expect(hits.get("/ok/b.png")).toBe(1);
  });

  it("waits for a slow body once the status has arrived", async () => {
    expect(await fetchImage(`${base}/slow-status/c.png`)).toEqual(png);
  }, 20_000);

  it("preloads each distinct URL once and reports the share cached", async () => {
    const ok = `${base}/ok/d.png`;
    expect(await preloadImages([ok, ok, ok])).toBe(1);
    expect(hits.get("/ok/d.png")).toBe(1);
    expect(await preloadImages([`${base}/ok/e.png`, `${base}/missing/f.png`])).toBe(0.5);
    expect(await preloadImages([])).toBe(1);
  });

  it("aborts a request whose status does not come within 4 s, tries once more, and keeps nothing", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let sent = 0;
    setImageFetch(
      (_url, init) =>
        new Promise((_resolve, reject) => {
          sent++;
          init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        }),
    );
    try {
      const url = `${base}/silent/g.png`;
      let done = false;
      const pending = fetchImage(url).then((r) => ((done = true), r));
      await vi.advanceTimersByTimeAsync(3900);
      expect([sent, done]).toEqual([1, false]);
      await vi.advanceTimersByTimeAsync(200);
      expect([sent, done]).toEqual([2, false]); // the retry
      await vi.advanceTimersByTimeAsync(4000);
      expect(await pending).toBeNull();
      expect(sent).toBe(2);
      expect(imageCache.has(url)).toBe(false);
    } finally {
      setImageFetch(null);
      vi.useRealTimers();
    }
  });

  it("stops waiting after 8 s and lets the fetch fill the cache later", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    let finish: (() => void) | undefined;
    setImageFetch(async () => {
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          finish = () => {
            controller.enqueue(png);
            controller.close();
          };
        },
      });
      return new Response(body, { status: 200 });
    });
    try {
      const url = `${base}/endless/h.png`;
      const preload = preloadImages([url, url]);
      await vi.advanceTimersByTimeAsync(8100);
      expect(await preload).toBe(0);
      expect(warn).toHaveBeenCalledWith("[emoji] cdn preload_timeout count=1, continue with cache");
      finish!();
      await vi.waitFor(() => expect(imageCache.get(url)).toEqual(png));
    } finally {
      setImageFetch(null);
      warn.mockRestore();
      vi.useRealTimers();
    }
  });
});

describe("the request pool", () => {
  const png = makePng(2, 2, () => [10, 200, 30, 255]);
  beforeEach(() => imageCache.clear());

  it("keeps at most six requests in flight and still fetches a pool far larger", async () => {
    let now = 0;
    let most = 0;
    const seen = new Map<string, number>();
    setImageFetch(async (input) => {
      const url = String(input);
      seen.set(url, (seen.get(url) ?? 0) + 1);
      most = Math.max(most, ++now);
      await new Promise((r) => setTimeout(r, 2));
      now--;
      return new Response(png as BodyInit, { status: 200 });
    });
    try {
      const urls = Array.from({ length: 200 }, (_, i) => `http://pool.test/p/${i}.png`);
      expect(await preloadImages([...urls, ...urls])).toBe(1);
      expect(most).toBe(maxRequestsInFlight);
      expect(seen.size).toBe(200);
      expect([...seen.values()].every((n) => n === 1)).toBe(true);
      // arrived once, reused: no further request
      expect(await fetchImage(urls[7])).toEqual(png);
      expect(seen.get(urls[7]!)).toBe(1);
    } finally {
      setImageFetch(null);
    }
  });

  it("counts the time limit from sending, not from queueing behind others", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const replies: (() => void)[] = [];
    const sentAt = new Map<string, number>();
    let clock = 0;
    setImageFetch((input, init) => {
      sentAt.set(String(input), clock);
      return new Promise((resolve, reject) => {
        init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        replies.push(() => resolve(new Response(png as BodyInit, { status: 200 })));
      });
    });
    try {
      const urls = Array.from({ length: 12 }, (_, i) => `http://queue.test/q/${i}.png`);
      const all = Promise.all(urls.map((u) => fetchImage(u)));
      // the first six answer after 3.5 s; the next six are sent only then
      clock = 3500;
      await vi.advanceTimersByTimeAsync(3500);
      replies.splice(0, 6).forEach((r) => r());
      await vi.advanceTimersByTimeAsync(0);
      expect(sentAt.get(urls[6]!)).toBe(3500);
      // 3.5 s more: 7 s after queueing, 3.5 s after sending, within the limit
      await vi.advanceTimersByTimeAsync(3500);
      replies.splice(0, 6).forEach((r) => r());
      const got = await all;
      expect(got.every((b) => b !== null)).toBe(true);
      expect(sentAt.size).toBe(12);
    } finally {
      setImageFetch(null);
      vi.useRealTimers();
    }
  });

  it.each([
    ["a network error", () => Promise.reject(new TypeError("connection refused"))],
    ["status 503", () => Promise.resolve(new Response(null, { status: 503 }))],
  ])("retries once after %s and takes the second answer", async (_name, first) => {
    let calls = 0;
    setImageFetch(async () => (++calls === 1 ? first() : new Response(png as BodyInit, { status: 200 })));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      expect(await fetchImage("http://retry.test/r.png")).toEqual(png);
      expect(calls).toBe(2);
    } finally {
      setImageFetch(null);
      warn.mockRestore();
    }
  });

  it("gives up after the second failure, and a later document asks again", async () => {
    let calls = 0;
    let up = false;
    setImageFetch(async () => {
      calls++;
      if (!up) throw new TypeError("connection refused");
      return new Response(png as BodyInit, { status: 200 });
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      const url = "http://down.test/d.png";
      const scope = new PictureScope();
      expect(await scope.load(url)).toEqual({ failure: "failed" });
      expect(calls).toBe(2);
      expect(scope.settled(url)).toBe(true);
      expect(await scope.load(url)).toEqual({ failure: "failed" });
      expect(calls).toBe(2); // remembered for this document
      up = true;
      const next = new PictureScope();
      expect(next.settled(url)).toBe(false);
      expect(await next.load(url)).toEqual({ bytes: png });
      expect(calls).toBe(3);
    } finally {
      setImageFetch(null);
      warn.mockRestore();
    }
  });

  it("does not retry a 404: the pack lacks the picture", async () => {
    let calls = 0;
    setImageFetch(async () => (calls++, new Response(null, { status: 404 })));
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    try {
      expect(await new PictureScope().load("http://absent.test/a.png")).toEqual({ failure: "absent" });
      expect(calls).toBe(1);
    } finally {
      setImageFetch(null);
      warn.mockRestore();
    }
  });

  it("sends one request for a URL that two documents ask for at once", async () => {
    let calls = 0;
    setImageFetch(async () => {
      calls++;
      await new Promise((r) => setTimeout(r, 5));
      return new Response(png as BodyInit, { status: 200 });
    });
    try {
      const url = "http://twice.test/t.png";
      const [a, b] = await Promise.all([new PictureScope().load(url), new PictureScope().load(url)]);
      expect(a).toEqual({ bytes: png });
      expect(b).toEqual({ bytes: png });
      expect(calls).toBe(1);
    } finally {
      setImageFetch(null);
    }
  });
});
