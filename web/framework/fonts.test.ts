import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, rgb } from "pdf-lib";
import { afterAll, afterEach, describe, expect, it, vi } from "vitest";
import { fontkitAdapter, loadCjkCodePoints, loadCjkFont, provideCjkFontBytes, resetCjkFontSlot, setCjkCodePointSource, setParsedFontReuse } from "./fonts";
import { fontHasCharacter } from "../shell/fontCmap";
import * as fontkit from "fontkit";
import { cjkFontBytesForTests } from "./nodeSupport";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const work = mkdtempSync(join(tmpdir(), "fonts-test-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** Grey pixels of page 1 as rendered by poppler. */
function render(pdf: Uint8Array, name: string): Uint8Array {
  const file = join(work, `${name}.pdf`);
  writeFileSync(file, pdf);
  execFileSync("pdftoppm", ["-r", "60", "-gray", "-singlefile", file, join(work, name)]);
  const pgm = readFileSync(join(work, `${name}.pgm`));
  // P5\n<w> <h>\n255\n<pixels>
  let fields = 0;
  let i = 0;
  while (fields < 4) {
    while (pgm[i] === 0x20 || pgm[i] === 0x0a) i++;
    while (pgm[i] !== 0x20 && pgm[i] !== 0x0a) i++;
    fields++;
  }
  return new Uint8Array(pgm.subarray(i + 1));
}

const lines = ["小明 的口算闯关", "难度：中等 (0-20)    第 1 / 5 关", "认 真 算 一 算，全 对 了 给 自 己 一 个", "禾 页  ·  纸 短，童 年 长"];

async function chinesePage(subset: boolean): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitAdapter);
  const font = await doc.embedFont(cjkFontBytesForTests(), { subset });
  const page = doc.addPage([595, 842]);
  lines.forEach((text, k) => page.drawText(text, { x: 40, y: 760 - k * 40, size: 20 + (k === 0 ? 6 : 0), font, color: rgb(0, 0, 0) }));
  return doc.save();
}

describe("fontkit 2 behind pdf-lib", () => {
  it("draws the same pixels from the embedded subset as from the whole font", async () => {
    const subset = render(await chinesePage(true), "subset");
    const whole = render(await chinesePage(false), "whole");
    const blank = render(await (async () => {
      const d = await PDFDocument.create();
      d.addPage([595, 842]);
      return d.save();
    })(), "blank");
    const dark = (px: Uint8Array) => px.reduce((n, v) => n + (v < 128 ? 1 : 0), 0);
    expect(subset.length).toBe(whole.length);
    expect(dark(blank)).toBe(0);
    // four lines of Chinese leave plenty of ink
    expect(dark(subset)).toBeGreaterThan(1500);
    let differing = 0;
    for (let i = 0; i < subset.length; i++) if (subset[i] !== whole[i]) differing++;
    expect(differing).toBe(0);
  });

  it("keeps one parsed font per byte buffer unless reuse is off", () => {
    const bytes = cjkFontBytesForTests();
    const first = fontkitAdapter.create(bytes);
    expect(fontkitAdapter.create(bytes)).toBe(first);
    setParsedFontReuse(false);
    try {
      expect(fontkitAdapter.create(bytes)).not.toBe(first);
    } finally {
      setParsedFontReuse(true);
    }
  });

  it("lays a text out once and measures and encodes it as a fresh font does, however often it is asked", async () => {
    const bytes = cjkFontBytesForTests();
    const raw = fontkit.create(bytes) as unknown as { unitsPerEm: number; layout(t: string): { glyphs: { id: number; advanceWidth: number }[] } };
    const doc = await PDFDocument.create();
    doc.registerFontkit(fontkitAdapter);
    const font = await doc.embedFont(bytes, { subset: true });
    const texts = ["口算练习", "12 + 7 =", "Mirelo · 纸短", "口算练习", "", "ffi fl"];
    for (const round of [1, 2]) {
      for (const text of texts) {
        const glyphs = raw.layout(text).glyphs;
        const units = glyphs.reduce((sum, g) => sum + g.advanceWidth, 0);
        expect(font.widthOfTextAtSize(text, 10), `${text} round ${round}`).toBeCloseTo((units * 10) / raw.unitsPerEm, 6);
        expect(font.encodeText(text).toString().length).toBe(2 + 4 * glyphs.length);
      }
    }
  });

  it.each([
    ["as the font has it", 0],
    ["a slanted font's", -12.5 * 65536],
  ])("reads the post header (italic angle %s) as fontkit does, and the glyph names only when asked", (_name, fixed) => {
    const bytes = new Uint8Array(cjkFontBytesForTests());
    type Post = Record<string, unknown> & { names: string[] };
    type Inside = { directory: { tables: Record<string, { offset: number }> }; post: Post; italicAngle: number; _decodeTable(t: unknown): unknown };
    const post = (fontkit.create(bytes) as unknown as Inside).directory.tables.post!;
    if (fixed !== 0) new DataView(bytes.buffer).setInt32(post.offset + 4, fixed);
    const theirs = (fontkit.create(bytes) as unknown as Inside).post;
    const ours = fontkitAdapter.create(bytes) as unknown as Inside;
    const decode = vi.spyOn(ours, "_decodeTable");
    expect(ours.italicAngle).toBe(fixed / 65536);
    const fields = ["version", "italicAngle", "underlinePosition", "underlineThickness", "isFixedPitch", "minMemType42", "maxMemType42", "minMemType1", "maxMemType1"];
    for (const f of fields) expect(ours.post[f], f).toBe(theirs[f]);
    expect(decode).not.toHaveBeenCalled();
    expect(ours.post.names.length).toBeGreaterThan(1000);
    expect(ours.post.names).toEqual(theirs.names);
    expect(decode).toHaveBeenCalledTimes(1);
  });

  it("keeps sheets the same whether the parsed font is reused or not", async () => {
    await chinesePage(true);
    const reused = render(await chinesePage(true), "reused");
    setParsedFontReuse(false);
    let fresh: Uint8Array;
    try {
      fresh = render(await chinesePage(true), "fresh");
    } finally {
      setParsedFontReuse(true);
    }
    expect(Buffer.from(reused).equals(Buffer.from(fresh))).toBe(true);
  });
});

describe("loadCjkFont", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    resetCjkFontSlot();
  });

  it("remembers a failure and does not ask again", async () => {
    const fetchMock = vi.fn(async () => new Response(null, { status: 404 }));
    vi.stubGlobal("fetch", fetchMock);
    expect(await loadCjkFont()).toBeNull();
    expect(await loadCjkFont()).toBeNull();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fetchMock).toHaveBeenCalledWith("/fonts/cjk.ttf");
  });

  it("keeps the bytes for the page's lifetime and survives a network error as null", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const fetchMock = vi.fn(async () => new Response(bytes, { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    const [a, b] = await Promise.all([loadCjkFont(), loadCjkFont()]);
    expect(a).toEqual(bytes);
    expect(b).toBe(a);
    expect(await loadCjkFont()).toBe(a);
    expect(fetchMock).toHaveBeenCalledTimes(1);

    resetCjkFontSlot();
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("offline"))));
    expect(await loadCjkFont()).toBeNull();
  });
});

describe("loadCjkCodePoints", () => {
  afterEach(() => {
    setCjkCodePointSource(null);
    resetCjkFontSlot();
  });

  it("reads the font's characters as its cmap gives them", async () => {
    const bytes = cjkFontBytesForTests();
    provideCjkFontBytes(bytes);
    const points = (await loadCjkCodePoints())!;
    // against a reader of the cmap table that shares nothing with fontkit
    const has = fontHasCharacter(bytes)!;
    const inCmap: number[] = [];
    for (let cp = 0; cp <= 0x10ffff; cp++) if (has(cp)) inCmap.push(cp);
    expect([...points].sort((a, b) => a - b)).toEqual(inCmap);
    expect(points.has(0x6c49)).toBe(true); // 汉
    expect(points.has(0x1f600)).toBe(false); // 😀: the font has no emoji
    expect(await loadCjkCodePoints()).toBe(points);
  });

  it("takes them from the source set for it without reading the font, and reads the font when it cannot answer", async () => {
    const source = vi.fn(async () => new Uint32Array([0x41, 0x6c49]));
    setCjkCodePointSource(source);
    provideCjkFontBytes(null);
    const [a, b] = await Promise.all([loadCjkCodePoints(), loadCjkCodePoints()]);
    expect([...a!]).toEqual([0x41, 0x6c49]);
    expect(b).toBe(a);
    expect(source).toHaveBeenCalledTimes(1);

    // the source's "no font" is the answer; its "cannot say" (undefined, or a failure) reads here
    setCjkCodePointSource(async () => null);
    provideCjkFontBytes(new Uint8Array([1]));
    expect(await loadCjkCodePoints()).toBeNull();
    for (const unable of [async () => undefined, async () => Promise.reject(new Error("gone"))]) {
      setCjkCodePointSource(unable);
      provideCjkFontBytes(null);
      expect(await loadCjkCodePoints()).toBeNull();
    }
    const unsure = vi.fn(async (): Promise<Uint32Array | undefined> => undefined);
    setCjkCodePointSource(unsure);
    provideCjkFontBytes(cjkFontBytesForTests());
    expect((await loadCjkCodePoints())!.has(0x6c49)).toBe(true);
    await loadCjkCodePoints();
    expect(unsure).toHaveBeenCalledTimes(2); // not answered: asked again, not remembered
  });
});
