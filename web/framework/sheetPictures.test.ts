import pako from "pako";
import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GenerateOptions, MissingPicture } from "./contract";
import { addSheetPage, finishSheetDocument, generateSheet, setupSheetDocument } from "./document";
import { provideCjkFontBytes, resetCjkFontSlot } from "./fonts";
import { makePng } from "./nodeSupport";
import { embedCostOf, embedMadePicture, embedStoredPicture, prepareMadePicture, preparePicture, setPicturePreparer, type EmbedCost } from "./pictureStore";
import { flashcardImageUrls, imageCache, setImageFetch } from "./pictures";

const allKeys = [...flashcardImageUrls.keys()];
const png = makePng(6, 6, (x, y) => [x * 40, y * 40, 90, (x + y) * 20]);

function colourImages(bytes: Uint8Array): Promise<number> {
  return PDFDocument.load(bytes).then(
    (doc) =>
      doc.context
        .enumerateIndirectObjects()
        .filter(([, o]) => o instanceof PDFRawStream && o.dict.get(PDFName.of("ColorSpace")) === PDFName.of("DeviceRGB")).length,
  );
}

// Every object of a PDF in order, streams inflated and their lengths left out: what two PDFs that
// differ only in how their streams were deflated have alike.
async function inflatedObjects(bytes: Uint8Array): Promise<string[]> {
  const doc = await PDFDocument.load(bytes);
  return doc.context.enumerateIndirectObjects().map(([ref, o]) => {
    if (!(o instanceof PDFRawStream)) return `${ref} ${o}`;
    const dict = new Map(o.dict.entries().map(([k, v]) => [String(k), String(v)]));
    dict.delete("/Length");
    const flate = dict.get("/Filter") === "/FlateDecode";
    const contents = flate ? pako.inflate(o.contents) : o.contents;
    return `${ref} ${JSON.stringify([...dict])} ${Buffer.from(contents).toString("hex")}`;
  });
}

// A sheet that asks for its pictures one by one, as most generators do, and preloads a larger set.
function sheetDrawing(keys: readonly string[], preload: readonly string[] = []) {
  let runs = 0;
  const generatePdf = async (_params: unknown, options?: GenerateOptions) => {
    runs++;
    const sheet = await setupSheetDocument({ tag: "test", params: {}, options, imageKeys: preload, preloadLog: "preload_slugs" });
    const page = addSheetPage(sheet);
    let x = 0;
    for (const key of keys) {
      const img = await sheet.image(key);
      if (img) page.drawImage(img, { x: (x += 7) % 580, y: 400, width: 6, height: 6 });
    }
    return finishSheetDocument(sheet, options);
  };
  return { generatePdf, runs: () => runs };
}

interface FakeHost {
  requests: Map<string, number>;
  most: number;
}

function serve(answer: (path: string) => Response | Promise<Response>, delayMs = 3): FakeHost {
  const host: FakeHost = { requests: new Map(), most: 0 };
  let now = 0;
  setImageFetch(async (input) => {
    const path = new URL(String(input)).pathname;
    host.requests.set(path, (host.requests.get(path) ?? 0) + 1);
    host.most = Math.max(host.most, ++now);
    try {
      await new Promise((r) => setTimeout(r, delayMs));
      return await answer(path);
    } finally {
      now--;
    }
  });
  return host;
}

// The dates sit in a compressed object stream, so two builds are compared with the clock held still.
const sameBytes = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));

// Answers the newest waiting request first, a turn of the event loop after it came, so pictures
// arrive in another order than they were asked for, the same way on every run whatever the load.
function serveNewestFirst(): FakeHost & { arrived: string[] } {
  const host = { requests: new Map<string, number>(), most: 0, arrived: [] as string[] };
  const waiting: { path: string; answer: () => void }[] = [];
  setImageFetch(async (input) => {
    const path = new URL(String(input)).pathname;
    host.requests.set(path, (host.requests.get(path) ?? 0) + 1);
    await new Promise<void>((answer) => {
      waiting.push({ path, answer });
      setTimeout(() => {
        const next = waiting.pop();
        if (next) {
          host.arrived.push(next.path);
          next.answer();
        }
      }, 0);
    });
    return new Response(png as BodyInit, { status: 200 });
  });
  return host;
}

// A sheet that asks for all its pictures at once and draws them in its own order.
function sheetDrawingAtOnce(keys: readonly string[]) {
  return async (_params: unknown, options?: GenerateOptions) => {
    const sheet = await setupSheetDocument({ tag: "test", params: {}, options });
    const page = addSheetPage(sheet);
    const images = await Promise.all(keys.map((key) => sheet.image(key)));
    images.forEach((img, i) => img && page.drawImage(img, { x: 7 * i, y: 300, width: 6, height: 6 }));
    return finishSheetDocument(sheet, options);
  };
}

const keyPath = (key: string) => new URL(flashcardImageUrls.get(key)!).pathname;

beforeEach(() => {
  imageCache.clear();
  provideCjkFontBytes(null);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(Date.UTC(2026, 5, 7, 8, 30, 59)));
});
afterEach(() => {
  vi.useRealTimers();
  setImageFetch(null);
  resetCjkFontSlot();
  vi.restoreAllMocks();
});

describe("stored embed cost", () => {
  it.each([
    ["with alpha", png],
    ["opaque", makePng(5, 3, (x, y) => [x * 50, 200, y * 70, 255])],
  ])("writes the PDF embedPng writes, streams deflated apart (%s)", async (_name, picture) => {
    const build = async (stored: boolean) => {
      const doc = await PDFDocument.create();
      const when = new Date(Date.UTC(2026, 5, 7));
      doc.setCreationDate(when);
      doc.setModificationDate(when);
      const page = doc.addPage([595, 842]);
      const cost = await embedCostOf(picture);
      if (cost instanceof Error) throw cost;
      const img = stored ? embedStoredPicture(doc, cost) : await doc.embedPng(picture);
      page.drawImage(img, { x: 10, y: 10, width: 30, height: 30 });
      page.drawImage(img, { x: 50, y: 10, width: 20, height: 20 });
      return doc.save();
    };
    expect(await inflatedObjects(await build(true))).toEqual(await inflatedObjects(await build(false)));
  });

  it("decodes a picture once however many documents embed it, and keeps a broken one's error", async () => {
    const a = await embedCostOf(png);
    expect(await embedCostOf(png)).toBe(a);
    const broken = await embedCostOf(new Uint8Array([1, 2, 3]));
    expect(broken).toBeInstanceOf(Error);
  });
});

describe("pictures a sheet makes", () => {
  const pixelsOf = (w: number, h: number, f: (x: number, y: number) => number[]) => {
    const data = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set(f(x, y), (y * w + x) * 4);
    return { width: w, height: h, data };
  };
  const saveWith = async (draw: (doc: PDFDocument) => Promise<import("pdf-lib").PDFImage>) => {
    const doc = await PDFDocument.create();
    const when = new Date(Date.UTC(2026, 5, 7));
    doc.setCreationDate(when);
    doc.setModificationDate(when);
    const img = await draw(doc);
    doc.addPage([595, 842]).drawImage(img, { x: 10, y: 10, width: 30, height: 30 });
    return Buffer.from(await doc.save());
  };

  it.each([
    ["with alpha", (x: number, y: number) => [x * 40, y * 40, 90, (x + y) * 20]],
    ["opaque", (x: number, y: number) => [x * 50, 200, y * 70, 255]],
  ])("write the PDF embedPng of their PNG writes, streams deflated apart (%s)", async (_name, f) => {
    const made = prepareMadePicture(pixelsOf(5, 3, f));
    expect([made.width, made.height]).toEqual([5, 3]);
    const ours = await saveWith(async (doc) => embedMadePicture(doc, made));
    const theirs = await saveWith((doc) => doc.embedPng(makePng(5, 3, f as (x: number, y: number) => [number, number, number, number])));
    expect(await inflatedObjects(ours)).toEqual(await inflatedObjects(theirs));
  });

  it("are drawn before their streams are ready, and the save waits for them", async () => {
    let release: (cost: EmbedCost | Error) => void = () => {};
    setPicturePreparer(() => new Promise((r) => (release = r)));
    try {
      const pixels = pixelsOf(4, 4, (x) => [x * 60, 0, 0, 255]);
      const made = prepareMadePicture(pixels);
      const sheet = await setupSheetDocument({ tag: "test", params: {} });
      const image = await sheet.embedMade(made); // resolves though the streams are not made yet
      expect(await sheet.embedMade(made)).toBe(image);
      addSheetPage(sheet).drawImage(image, { x: 10, y: 10, width: 20, height: 20 });
      let saved = false;
      const saving = finishSheetDocument(sheet).then((b) => ((saved = true), b));
      await new Promise((r) => setTimeout(r, 20));
      expect(saved).toBe(false);
      release(await preparePicture(pixels));
      expect(await colourImages(await saving)).toBe(1);
    } finally {
      setPicturePreparer(null);
    }
  });

  it("of the wrong size fail the save with the reason", async () => {
    const made = prepareMadePicture({ width: 3, height: 3, data: new Uint8Array(5) });
    expect(await made.cost).toBeInstanceOf(Error);
    await expect(saveWith(async (doc) => embedMadePicture(doc, made))).rejects.toThrow("made picture: 5 bytes are not 3 × 3 RGBA pixels");
  });
});

describe("generateSheet", () => {
  it("draws every picture of a serial sheet, fetched a few at a time, and asks for nothing twice", async () => {
    const keys = allKeys.slice(0, 90);
    const host = serve(() => new Response(png as BodyInit, { status: 200 }));
    const sheet = sheetDrawing(keys);
    const first = await generateSheet(sheet.generatePdf, {});
    expect(first.missingPictures).toEqual([]);
    expect(await colourImages(first.bytes)).toBe(90);
    expect(host.requests.size).toBe(90);
    expect([...host.requests.values()].every((n) => n === 1)).toBe(true);
    expect(host.most).toBeGreaterThan(1); // in parallel, though the sheet asks one by one
    expect(host.most).toBeLessThanOrEqual(6);
    expect(sheet.runs()).toBe(2);

    const again = await generateSheet(sheet.generatePdf, {});
    expect(sheet.runs()).toBe(3); // everything in memory: one pass
    expect(host.requests.size).toBe(90);
    expect(sameBytes(again.bytes, first.bytes)).toBe(true);
    expect(await colourImages(again.bytes)).toBe(90);
  });

  it("writes the same bytes however the pictures arrive: out of order, or some already decoded", async () => {
    const keys = allKeys.slice(400, 430);
    const host = serveNewestFirst();
    const generatePdf = sheetDrawingAtOnce(keys);
    const bare = await generatePdf({}, {}); // waits for each picture, as they come
    const asked = keys.map(keyPath);
    expect(host.arrived).toHaveLength(30);
    expect(host.arrived).not.toEqual(asked);
    const warm = await generatePdf({}, {});
    expect(sameBytes(bare, warm)).toBe(true);
    expect(await colourImages(warm)).toBe(30);

    // Every other picture met before, so its decoding is stored and the rest are decoded anew.
    imageCache.clear();
    const half = keys.filter((_, i) => i % 2 === 1);
    await sheetDrawingAtOnce(half)({}, {});
    const first = await generateSheet(generatePdf, {});
    const again = await generateSheet(generatePdf, {});
    expect(first.missingPictures).toEqual([]);
    expect(sameBytes(first.bytes, warm)).toBe(true);
    expect(sameBytes(again.bytes, warm)).toBe(true);
  });

  it("reports misses in the order the pages asked, whichever failure came first", async () => {
    const [slow, quick, ok] = allKeys.slice(500, 503) as [string, string, string];
    serve(async (path) => {
      if (path === keyPath(slow)) {
        await new Promise((r) => setTimeout(r, 30));
        return new Response(null, { status: 404 });
      }
      if (path === keyPath(quick)) return new Response(new Uint8Array([1, 2]) as BodyInit, { status: 200 });
      return new Response(png as BodyInit, { status: 200 });
    }, 0);
    const r = await generateSheet(sheetDrawingAtOnce([slow, ok, quick, "no-such-key"]), {});
    expect(r.missingPictures).toEqual([
      { key: slow, reason: "absent" },
      { key: quick, reason: "embed" },
      { key: "no-such-key", reason: "absent" },
    ]);
  });

  it("requests only what the document draws; a bare call still preloads the whole set", async () => {
    const preload = allKeys.slice(0, 120);
    const drawn = [preload[3]!, preload[50]!, preload[99]!];
    const host = serve(() => new Response(png as BodyInit, { status: 200 }), 0);
    const sheet = sheetDrawing(drawn, preload);
    const log = vi.mocked(console.log);
    await generateSheet(sheet.generatePdf, {});
    expect([...host.requests.keys()].sort()).toEqual(drawn.map(keyPath).sort());
    expect(log.mock.calls.filter((c) => String(c[0]).includes("preload_slugs count=120"))).toHaveLength(1);
    expect(log.mock.calls.filter((c) => String(c[0]).includes("generate_pdf params="))).toHaveLength(1);

    imageCache.clear();
    host.requests.clear();
    await sheet.generatePdf({}, {});
    expect(host.requests.size).toBe(120);
  });

  it("reports the pictures it could not draw, with why, in the result and in options.report", async () => {
    const [ok, absent, broken, down] = allKeys.slice(200, 204) as [string, string, string, string];
    serve((path) => {
      if (path === keyPath(absent)) return new Response(null, { status: 404 });
      if (path === keyPath(broken)) return new Response(new Uint8Array([9, 9, 9]) as BodyInit, { status: 200 });
      if (path === keyPath(down)) throw new TypeError("connection refused");
      return new Response(png as BodyInit, { status: 200 });
    });
    const sheet = sheetDrawing([ok, absent, "no-such-key", broken, down, absent]);
    const report = { missingPictures: [] as MissingPicture[] };
    const r = await generateSheet(sheet.generatePdf, {}, { report });
    const want = [
      { key: absent, reason: "absent" },
      { key: "no-such-key", reason: "absent" },
      { key: broken, reason: "embed" },
      { key: down, reason: "failed" },
    ];
    expect(r.missingPictures).toEqual(want);
    expect(report.missingPictures).toEqual(want);
    expect(await colourImages(r.bytes)).toBe(1);

    // a bare generatePdf fills the optional report too
    const bare = { missingPictures: [] as MissingPicture[] };
    await sheet.generatePdf({}, { report: bare });
    expect(bare.missingPictures.map((m) => m.key)).toEqual([absent, "no-such-key", broken, down]);
  });

  it("forgets a failure after its document: once the host is back, the next document is whole", async () => {
    const keys = allKeys.slice(300, 330);
    let up = false;
    const host = serve(() => {
      if (!up) throw new TypeError("connection refused");
      return new Response(png as BodyInit, { status: 200 });
    }, 0);
    const sheet = sheetDrawing(keys);
    const down = await generateSheet(sheet.generatePdf, {});
    expect(down.missingPictures).toHaveLength(30);
    expect(down.missingPictures.every((m) => m.reason === "failed")).toBe(true);
    expect([...host.requests.values()].every((n) => n === 2)).toBe(true); // tried twice, within one document
    up = true;
    const back = await generateSheet(sheet.generatePdf, {});
    expect(back.missingPictures).toEqual([]);
    expect(await colourImages(back.bytes)).toBe(30);
  });
});
