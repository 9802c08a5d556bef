import { PDFDocument, StandardFonts, LineCapStyle, rgb, type PDFFont, type PDFImage, type PDFPage } from "pdf-lib";
import type { GenerateOptions, GenerateReport, MissingPicture, PageTheme, Personalization, Rgb255, RgbFraction } from "./contract";
import { fontkitAdapter, loadCjkFont } from "./fonts";
import { flashcardImageUrl, PictureScope, preloadImages } from "./pictures";
import { embedCostOf, embedMadePicture, embedStoredPicture, preparesInParallel, type EmbedCost, type MadePicture } from "./pictureStore";
import { planName, namePictureKeys, type NamePlan } from "./stampName";
import { drawableText, textWidth, toPrintableAscii } from "./text";
import "./pdfWriting";

export const pageWidth = 595;
export const pageHeight = 842;
export const titleInk: RgbFraction = [0.122, 0.161, 0.22];
export const subtitleGrey: RgbFraction = [0.43, 0.43, 0.43];
export const brandGrey: RgbFraction = [0.42, 0.45, 0.5];
export const authorGrey: RgbFraction = [0.55, 0.55, 0.6];
export const brandLineCjk = "禾 页  ·  纸 短，童 年 长";

export const color = (c: RgbFraction) => rgb(c[0], c[1], c[2]);

export function paperColor(theme: Pick<PageTheme, "startBg">): Rgb255 {
  const [r, g, b] = theme.startBg.map((c) => Math.round(c + (255 - c) * 0.35));
  return [r!, g!, b!];
}

export function themeInk(theme: Pick<PageTheme, "startBg">, darken = 0.25): RgbFraction {
  const [r, g, b] = theme.startBg.map((c) => Math.max(0, c / 255 - darken));
  return [r!, g!, b!];
}

export interface DocFonts {
  helvetica: PDFFont;
  bold: PDFFont;
  /** null: the English fallback for the whole document. */
  cjk: PDFFont | null;
}

export interface SheetDocument {
  doc: PDFDocument;
  fonts: DocFonts;
  author: string;
  tag: string;
  /** The embedded picture of a key, or null; fetched and embedded once per document. */
  image(key: string): Promise<PDFImage | null>;
  /** The keys asked for but not drawn so far, each once, in the order they were met. */
  missingPictures: MissingPicture[];
  /**
   * The bytes at a URL (a colour picture, colouring picture or outline), fetched as `image` fetches;
   * a miss is noted under `key` unless `quiet` (the caller has a fallback).
   */
  bytes(url: string | undefined, key: string, quiet?: boolean): Promise<Uint8Array | null>;
  /** Embeds PNG bytes made in the page, once per document and bytes; a bad PNG is noted under `key`. */
  embedPng(png: Uint8Array, key: string): Promise<PDFImage | null>;
  /** Embeds a picture the sheet made, once per document; the document draws on while its streams are made. */
  embedMade(picture: MadePicture): Promise<PDFImage>;
}

export interface SetupOptions {
  tag: string;
  params: unknown;
  options?: GenerateOptions;
  /** Worksheets also log their options. */
  logOptions?: boolean;
  imageKeys?: Iterable<string>;
  /** Logged as "[tag] <preloadLog> count=<n>" before the preload. */
  preloadLog?: string;
  /** The warning logged when a picture fails to embed. */
  embedWarning?: (key: string) => string;
  embedBold?: boolean;
}

// One build by `generateSheet`: its picture scope (shared by both passes, so a failure is met once
// per document) and, in the first pass, the pictures it found missing from memory.
interface SheetRun {
  scope: PictureScope;
  pass: 1 | 2;
  pending: Set<string>;
  warned: Set<string>;
}

const runs = new WeakMap<GenerateReport, SheetRun>();

/** The common set-up: log, author, font, preload, document, fonts, picture cache. */
export async function setupSheetDocument(setup: SetupOptions): Promise<SheetDocument> {
  const { tag, options = {} } = setup;
  const run = options.report ? runs.get(options.report) : undefined;
  const quiet = run?.pass === 2; // the rebuild repeats what the first pass logged
  if (!quiet) {
    if (setup.logOptions) console.log(`[${tag}] generate_pdf params=`, setup.params, "opts=", options);
    else console.log(`[${tag}] generate_pdf params=`, setup.params);
  }
  const author = (options.author ?? "").trim();
  const cjkBytes = await loadCjkFont();
  const scope = run?.scope ?? new PictureScope();
  const keys = [...new Set(setup.imageKeys ?? [])];
  if (keys.length > 0) {
    if (setup.preloadLog && !quiet) console.log(`[${tag}] ${setup.preloadLog} count=${keys.length}`);
    // A whole-document build asks only for what the pages draw; a bare call preloads the set.
    if (!run) await preloadImages(keys.map(flashcardImageUrl).filter((u): u is string => !!u), scope);
  }
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitAdapter);
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  const bold = setup.embedBold === false ? helvetica : await doc.embedFont(StandardFonts.HelveticaBold);
  const cjk = cjkBytes ? await doc.embedFont(cjkBytes, { subset: true }) : null;
  const cache = new Map<string, Promise<PDFImage | null>>();
  const warn = setup.embedWarning ?? ((key: string) => `[${tag}] embed_png_failed slug=${key}`);
  const missingPictures: MissingPicture[] = [];
  if (options.report) options.report.missingPictures = missingPictures;
  const miss = (key: string, reason: MissingPicture["reason"]) => {
    missingPictures.push({ key, reason });
    return null;
  };
  // Pictures take their object numbers, and misses their place in the report, in the order the
  // pages ask for them, never in the order they arrive or decode: the same sheet is then the same
  // bytes however its pictures came.
  let turn: Promise<unknown> = Promise.resolve();
  const inTurn = <T, R>(prepared: Promise<T>, finish: (value: T) => R): Promise<R> => {
    const before = turn;
    const done = Promise.all([prepared, before]).then(([value]) => finish(value));
    turn = done.catch(() => {});
    return done;
  };
  type Prepared<T> = { got: T } | { missing: MissingPicture["reason"] } | { later: true };
  const settle = <T>(key: string, p: Prepared<T>): T | null => {
    if ("got" in p) return p.got;
    if ("missing" in p) return miss(key, p.missing);
    return null;
  };
  const image = (key: string) => {
    let entry = cache.get(key);
    if (!entry) {
      const prepared = (async (): Promise<Prepared<EmbedCost>> => {
        const url = flashcardImageUrl(key);
        if (!url) return { missing: "absent" };
        if (run?.pass === 1 && !scope.settled(url)) {
          // Not in memory yet: start it, draw on, and let the rebuild have it. With picture
          // workers its preparation starts as soon as it arrives, while this pass draws on.
          run.pending.add(url);
          void scope.load(url).then((got) => {
            if (preparesInParallel() && "bytes" in got) void embedCostOf(got.bytes);
          });
          return { later: true };
        }
        const got = await scope.load(url);
        if (!("bytes" in got)) return { missing: got.failure };
        const cost = await embedCostOf(got.bytes);
        if (cost instanceof Error) {
          if (!run?.warned.has(key)) console.warn(warn(key), cost);
          run?.warned.add(key);
          return { missing: "embed" };
        }
        return { got: cost };
      })();
      entry = inTurn(prepared, (p) => {
        const cost = settle(key, p);
        return cost ? embedStoredPicture(doc, cost) : null;
      });
      cache.set(key, entry);
    }
    return entry;
  };
  const byteRequests = new Map<string, Promise<Uint8Array | null>>();
  const bytes = (url: string | undefined, key: string, quiet = false): Promise<Uint8Array | null> => {
    const id = `${quiet ? "q" : "n"}|${url ?? ""}|${key}`;
    let entry = byteRequests.get(id);
    if (!entry) {
      const prepared = (async (): Promise<Prepared<Uint8Array>> => {
        if (!url) return quiet ? { later: true } : { missing: "absent" };
        if (run?.pass === 1 && !scope.settled(url)) {
          run.pending.add(url);
          void scope.load(url);
          return { later: true };
        }
        const got = await scope.load(url);
        if (!("bytes" in got)) return quiet ? { later: true } : { missing: got.failure };
        return { got: got.bytes };
      })();
      entry = inTurn(prepared, (p) => settle(key, p));
      byteRequests.set(id, entry);
    }
    return entry;
  };
  const made = new WeakMap<Uint8Array, Promise<PDFImage | null>>();
  const embedPng = (png: Uint8Array, key: string): Promise<PDFImage | null> => {
    let entry = made.get(png);
    if (!entry) {
      const prepared = (async (): Promise<Prepared<EmbedCost>> => {
        const cost = await embedCostOf(png);
        if (cost instanceof Error) {
          console.warn(warn(key), cost);
          return { missing: "embed" };
        }
        return { got: cost };
      })();
      entry = inTurn(prepared, (p) => {
        const cost = settle(key, p);
        return cost ? embedStoredPicture(doc, cost) : null;
      });
      made.set(png, entry);
    }
    return entry;
  };
  const madeHere = new WeakMap<MadePicture, Promise<PDFImage>>();
  const embedMade = (picture: MadePicture): Promise<PDFImage> => {
    let entry = madeHere.get(picture);
    if (!entry) {
      entry = inTurn(Promise.resolve(picture), (p) => embedMadePicture(doc, p));
      madeHere.set(picture, entry);
    }
    return entry;
  };
  return { doc, fonts: { helvetica, bold, cjk }, author, tag, image, missingPictures, bytes, embedPng, embedMade };
}

/** Stamps every page when the options ask for it, then saves. */
export async function finishSheetDocument(sheet: SheetDocument, options: GenerateOptions = {}): Promise<Uint8Array> {
  const run = options.report ? runs.get(options.report) : undefined;
  const who = activePersonalization(options);
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  // The name's emoji pictures are asked for before the first pass ends, so the rebuild has them.
  const pictures = new Map<string, PDFImage | null>();
  if (who) {
    const keys = namePictureKeys(stampNamePlan(who.name ?? "", font));
    await Promise.all(keys.map(async (key) => pictures.set(key, await sheet.image(key))));
  }
  if (run?.pass === 1 && run.pending.size > 0) return new Uint8Array(); // rebuilt once the pictures are in
  if (who) {
    for (const page of sheet.doc.getPages()) stampPersonalization(page, who, font, pictures);
  }
  return sheet.doc.save();
}

export interface SheetResult {
  bytes: Uint8Array;
  /** What the document asked for but could not draw; empty for a complete sheet. */
  missingPictures: MissingPicture[];
}

/**
 * Builds a whole document with every picture its pages draw. The first pass draws from memory and
 * notes what is missing; when something is, those pictures are fetched together (a few at a time)
 * and the document is drawn again. Failures count for this document only.
 * Example: `const { bytes, missingPictures } = await generateSheet(gen.generatePdf, params, { withAnswer: true })`.
 */
export async function generateSheet<P>(
  generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>,
  params: P,
  options: GenerateOptions = {},
): Promise<SheetResult> {
  const report: GenerateReport = { missingPictures: [] };
  const run: SheetRun = { scope: new PictureScope(), pass: 1, pending: new Set(), warned: new Set() };
  runs.set(report, run);
  const opts = { ...options, report };
  let bytes = await generatePdf(params, opts);
  if (run.pending.size > 0) {
    // With picture workers, each arrived PNG starts its preparation at once, all in parallel; the
    // rebuild then embeds them in the pages' order as before.
    const early = preparesInParallel();
    await Promise.all(
      [...run.pending].map(async (url) => {
        const got = await run.scope.load(url);
        if (early && "bytes" in got && isPng(got.bytes)) await embedCostOf(got.bytes);
      }),
    );
    run.pass = 2;
    bytes = await generatePdf(params, opts);
  }
  const missingPictures = uniqueMissing(report.missingPictures);
  if (options.report) options.report.missingPictures = missingPictures;
  return { bytes, missingPictures };
}

const pngSignature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
function isPng(bytes: Uint8Array): boolean {
  return bytes.length > 8 && pngSignature.every((b, i) => bytes[i] === b);
}

function uniqueMissing(list: readonly MissingPicture[]): MissingPicture[] {
  const seen = new Set<string>();
  return list.filter((m) => !seen.has(m.key) && (seen.add(m.key), true));
}

/**
 * Builds and drops a small document with the CJK font (or none when the font is missing): the
 * font tables a saved document reads (names, metrics, glyph outlines) are read and kept with the
 * parsed font, and the engine compiles the drawing and saving code, so the first real document
 * goes at a warm document's speed. Nothing of it reaches another document's bytes.
 * Example (in the document worker, while no job waits): `await practiseDocument(await loadCjkFont())`.
 */
export async function practiseDocument(cjkBytes: Uint8Array | null): Promise<void> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitAdapter);
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  const cjk = cjkBytes ? await doc.embedFont(cjkBytes, { subset: true }) : null;
  const page = doc.addPage([pageWidth, pageHeight]);
  page.drawRectangle({ x: 26, y: 26, width: 100, height: 60, color: rgb(0.9, 0.95, 1), borderColor: rgb(0.2, 0.3, 0.4), borderWidth: 1.4 });
  drawRule(page, 40, 200, 120, 2, titleInk);
  drawText(page, "Practice 12 + 34 = 46", 40, 140, { font: helvetica, size: 12, color: titleInk });
  if (cjk) drawCentredText(page, brandLineCjk + " 一二三 看拼音写词语", 160, { font: cjk, size: 11, color: brandGrey });
  await doc.save();
}

export function addSheetPage(sheet: SheetDocument): PDFPage {
  return sheet.doc.addPage([pageWidth, pageHeight]);
}

export interface TextStyle {
  font: PDFFont;
  size: number;
  color: RgbFraction;
}

/** Draws what the font can draw of the text; returns the width drawn. */
export function drawText(page: PDFPage, text: string, x: number, y: number, style: TextStyle): number {
  const shown = drawableText(style.font, text);
  if (shown.length > 0) {
    page.drawText(shown, { x, y, size: style.size, font: style.font, color: color(style.color) });
  }
  return style.font.widthOfTextAtSize(shown, style.size);
}

export function drawCentredText(page: PDFPage, text: string, y: number, style: TextStyle, centreX = pageWidth / 2): void {
  const w = textWidth(style.font, text, style.size);
  drawText(page, text, centreX - w / 2, y, style);
}

export function drawRule(page: PDFPage, x1: number, x2: number, y: number, thickness: number, ink: RgbFraction): void {
  page.drawLine({
    start: { x: x1, y },
    end: { x: x2, y },
    thickness,
    color: color(ink),
    lineCap: LineCapStyle.Round,
  });
}

/** Paper fill, inset border and, when both pictures exist, the four corner pictures. */
export async function drawPageFrame(sheet: SheetDocument, page: PDFPage, theme: PageTheme): Promise<void> {
  const [r, g, b] = paperColor(theme);
  page.drawRectangle({ x: 0, y: 0, width: pageWidth, height: pageHeight, color: rgb(r / 255, g / 255, b / 255) });
  page.drawRectangle({
    x: 26,
    y: 26,
    width: pageWidth - 52,
    height: pageHeight - 52,
    borderColor: color(themeInk(theme, 0.25)),
    borderWidth: 1.4,
  });
  const [start, end] = await Promise.all([sheet.image(theme.start), sheet.image(theme.end)]);
  if (start && end) {
    const s = 18;
    page.drawImage(start, { x: 17, y: 807, width: s, height: s });
    page.drawImage(end, { x: 560, y: 807, width: s, height: s });
    page.drawImage(end, { x: 17, y: 17, width: s, height: s });
    page.drawImage(start, { x: 560, y: 17, width: s, height: s });
  }
}

export interface TitleRowOptions {
  cjkText: string;
  englishText: string;
  baseline: number;
  pictureSize: number;
  gap?: number;
  /** Text size; 26 unless a sheet says otherwise. */
  size?: number;
  decorate: boolean;
}

/** Title flanked by the theme's pictures, centred with room for both pictures. */
export async function drawTitleRow(sheet: SheetDocument, page: PDFPage, theme: PageTheme, o: TitleRowOptions): Promise<void> {
  const { cjk, bold } = sheet.fonts;
  const font = cjk ?? bold;
  const text = cjk ? o.cjkText : o.englishText;
  const size = o.size ?? 26;
  const gap = o.gap ?? 14;
  const P = o.pictureSize;
  const L = textWidth(font, text, size);
  const x0 = (pageWidth - (L + 2 * (P + gap))) / 2;
  const Y = o.baseline;
  const [start, end] = await Promise.all([sheet.image(theme.start), sheet.image(theme.end)]);
  if (start) page.drawImage(start, { x: x0, y: Y - 0.3 * P, width: P, height: P });
  drawText(page, text, x0 + P + gap, Y, { font, size, color: titleInk });
  if (end) page.drawImage(end, { x: x0 + P + gap + L + gap, y: Y - 0.3 * P, width: P, height: P });
  if (o.decorate) drawRule(page, x0 + P + gap, x0 + P + gap + L, Y - 6, 2.6, themeInk(theme, 0.3));
}

export interface SubtitleRowOptions {
  left: string;
  right: string;
  baseline: number;
  decorate: boolean;
}

/** Settings text and page counter centred as one line, with ambient pictures and a rule. */
export async function drawSubtitleRow(sheet: SheetDocument, page: PDFPage, theme: PageTheme, o: SubtitleRowOptions): Promise<void> {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const size = 11;
  const wl = textWidth(font, o.left, size);
  const wr = textWidth(font, o.right, size);
  const total = wl + 16 + wr;
  const x = (pageWidth - total) / 2;
  drawText(page, o.left, x, o.baseline, { font, size, color: subtitleGrey });
  drawText(page, o.right, x + wl + 16, o.baseline, { font, size, color: themeInk(theme, 0.36) });
  if (!o.decorate) return;
  const [a, b] = await Promise.all([sheet.image(theme.ambient[0]), sheet.image(theme.ambient[1])]);
  if (a) page.drawImage(a, { x: x - 10 - 14, y: o.baseline - 2, width: 14, height: 14 });
  if (b) page.drawImage(b, { x: x + total + 10, y: o.baseline - 2, width: 14, height: 14 });
  drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, o.baseline - 10, 1.2, themeInk(theme, 0.18));
}

/** The footer caption at y 75, with its rule and ambient pictures when decorated. */
export async function drawFooterCaption(sheet: SheetDocument, page: PDFPage, theme: PageTheme, cjkText: string, englishText: string, decorate: boolean): Promise<void> {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  drawCentredText(page, sheet.fonts.cjk ? cjkText : englishText, 75, { font, size: 11, color: themeInk(theme, 0.4) });
  if (!decorate) return;
  drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, 92, 2.6, themeInk(theme, 0.3));
  const [a, b] = await Promise.all([sheet.image(theme.ambient[0]), sheet.image(theme.ambient[1])]);
  if (a) page.drawImage(a, { x: pageWidth / 2 - 40 - 10 - 14, y: 85, width: 14, height: 14 });
  if (b) page.drawImage(b, { x: pageWidth / 2 + 40 + 10, y: 85, width: 14, height: 14 });
}

/** Brand line and, with an author, the author line 15 pt below it. */
export function drawBrandLines(sheet: SheetDocument, page: PDFPage, englishBrand: string, baseline = 50, authorBaseline = baseline - 15): void {
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  drawCentredText(page, cjk ? brandLineCjk : englishBrand, baseline, { font, size: 9, color: brandGrey });
  if (sheet.author) {
    const line = cjk ? `${sheet.author} 制作` : `Made by ${sheet.author}`;
    drawCentredText(page, line, authorBaseline, { font, size: 9, color: authorGrey });
  }
}

export function activePersonalization(options: GenerateOptions | undefined): Personalization | null {
  if (!options || options.showPersonalization === false) return null;
  const p = options.personalization;
  if (!p || (!p.name && !p.date)) return null;
  return p;
}

export function canRenderCjk(font: PDFFont): boolean {
  try {
    return font.widthOfTextAtSize("中", 12) > 0 && drawableText(font, "中") === "中";
  } catch {
    return false;
  }
}

export function personalizationLine(p: Personalization, cjkCapable: boolean): string {
  const name = (p.name ?? "").trim();
  if (!name && !p.date) return "";
  let shown = cjkCapable ? name : toPrintableAscii(name);
  if (!cjkCapable && !shown) shown = "Kid";
  const parts: string[] = [];
  if (shown) parts.push(shown);
  if (p.date) parts.push(p.date);
  if (p.dayCount !== undefined && p.dayCount > 0) parts.push(cjkCapable ? `第 ${p.dayCount} 天打卡` : `Day ${p.dayCount}`);
  return parts.join(" · ");
}

/** What the font can put on paper: with Helvetica only printable ASCII, as the English stamp keeps. */
function stampCanDraw(font: PDFFont): (cp: number) => boolean {
  const cjk = canRenderCjk(font);
  return (cp) => {
    if (!cjk && (cp < 0x20 || cp > 0x7e)) return false;
    const ch = String.fromCodePoint(cp);
    return drawableText(font, ch) === ch;
  };
}

export function stampNamePlan(name: string, font: PDFFont): NamePlan {
  return planName(name.trim(), stampCanDraw(font));
}

export const stampSize = 9;
/** Smallest size a long name is shrunk to before it is cut. */
export const stampMinSize = 6;
/** The stamp stays in the top right: at most this wide, whatever the service holds as a name. */
export const stampMaxWidth = 260;
const stampGrey: RgbFraction = [0.55, 0.55, 0.55];
const ellipsis = "…";

type StampUnit = { text: string } | { picture: PDFImage };

function unitWidth(unit: StampUnit, font: PDFFont, size: number): number {
  return "text" in unit ? textWidth(font, unit.text, size) : size;
}

function unitsWidth(units: readonly StampUnit[], font: PDFFont, size: number): number {
  return units.reduce((w, u) => w + unitWidth(u, font, size), 0);
}

/**
 * The stamp's pieces, size and width: the name drawn as planned (an emoji as its picture, "Kid"
 * when nothing of it can be drawn), then the date and the day count; shrunk and, past the smallest
 * size, the name cut with "…" so that the stamp fits `stampMaxWidth`.
 */
export function layoutStamp(
  p: Personalization,
  font: PDFFont,
  pictures: ReadonlyMap<string, PDFImage | null> = new Map(),
): { units: StampUnit[]; size: number; width: number } | null {
  const name = (p.name ?? "").trim();
  if (!name && !p.date) return null;
  const cjk = canRenderCjk(font);
  let nameUnits: StampUnit[] = [];
  for (const piece of stampNamePlan(name, font).pieces) {
    const picture = "picture" in piece ? pictures.get(piece.picture) : null;
    if ("text" in piece) nameUnits.push({ text: piece.text });
    else if (picture) nameUnits.push({ picture });
  }
  // Never an empty name: the English stamp always names the child, and a name of which nothing
  // can be drawn is not left as a bare " · date".
  const blank = nameUnits.every((u) => "text" in u && !u.text.trim());
  if (blank && (name || !cjk)) nameUnits = [{ text: "Kid" }];
  const rest: string[] = [];
  if (p.date) rest.push(p.date);
  if (p.dayCount !== undefined && p.dayCount > 0) rest.push(cjk ? `第 ${p.dayCount} 天打卡` : `Day ${p.dayCount}`);
  const tail = (nameUnits.length > 0 && rest.length > 0 ? " · " : "") + rest.join(" · ");
  const all = (n: StampUnit[]): StampUnit[] => (tail ? [...n, { text: tail }] : n);
  let size = stampSize;
  const full = unitsWidth(all(nameUnits), font, size);
  if (full > stampMaxWidth) size = Math.max(stampMinSize, (size * stampMaxWidth) / full);
  let units = all(nameUnits);
  if (unitsWidth(units, font, size) > stampMaxWidth) {
    const mark = drawableText(font, ellipsis) === ellipsis ? ellipsis : "...";
    const kept = [...nameUnits];
    while (kept.length > 1 && unitsWidth(all([...kept, { text: mark }]), font, size) > stampMaxWidth) kept.pop();
    units = all([...kept, { text: mark }]);
  }
  return { units, size, width: unitsWidth(units, font, size) };
}

export function stampPersonalization(
  page: PDFPage,
  p: Personalization,
  font: PDFFont,
  pictures: ReadonlyMap<string, PDFImage | null> = new Map(),
): void {
  const { width, height } = page.getSize();
  const y = height - 40 - stampSize;
  try {
    const layout = layoutStamp(p, font, pictures);
    if (!layout) return;
    const style = { font, size: layout.size, color: stampGrey };
    let x = width - 40 - layout.width;
    // Text next to text is one run, as a reader of the PDF finds it.
    const merged: StampUnit[] = [];
    for (const u of layout.units) {
      const last = merged[merged.length - 1];
      if (last && "text" in last && "text" in u) merged[merged.length - 1] = { text: last.text + u.text };
      else merged.push(u);
    }
    for (const u of merged) {
      if ("text" in u) {
        x += drawText(page, u.text, x, y, style);
      } else {
        // A picture stands as tall as the letters, from just under the baseline.
        page.drawImage(u.picture, { x, y: y - layout.size * 0.14, width: layout.size, height: layout.size });
        x += layout.size;
      }
    }
  } catch {
    const date = p.date ?? "";
    const style = { font, size: stampSize, color: stampGrey };
    drawText(page, date, width - 40 - textWidth(font, date, stampSize), y, style);
  }
}
