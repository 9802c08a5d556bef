// The cutout sheet's document: params, content and drawing. Its panel and record are in
// cutout.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import { LineCapStyle } from "pdf-lib";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  finishSheetDocument,
  pageHeight,
  pageWidth,
  setupSheetDocument,
  type SheetDocument,
} from "../../framework/document";
import { flashcardImageUrl } from "../../framework/pictures";
import { mulberry32, pickByHash, poolWindow, seedOr1, shuffle } from "../../framework/random";
import { cutLinePolygons, polygonToSvgPath, type Contour } from "./contour";
import { clampInt, clampSeed, englishBrand } from "./craftPage";
import { cutoutTopics, type CutoutTopic } from "./cutoutData";
import { madeOnce, pictureToPixels } from "./pixels";

export interface CutoutParams {
  topic: string;
  perPage: number;
  count: number;
  dashStyle: string;
  showScissors: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const cutoutDefaults: CutoutParams = { topic: "random", perPage: 4, count: 3, dashStyle: "regular", showScissors: true, decorate: true, seed: 1 };

export const dashPatterns: Record<string, number[]> = { regular: [4, 3], dense: [2.5, 2] };
export const cutOffsetPt = 6;
export const perPageChoices = [2, 4, 6] as const;

function poolLength(topic: string): number {
  if (topic === "random") return Math.min(...cutoutTopics.map((t) => t.pool.length));
  return cutoutTopics.find((t) => t.key === topic)?.pool.length ?? 1;
}

export function cutoutMaxPages(topic: string, perPage: number): number {
  return Math.max(1, Math.ceil(poolLength(topic) / perPage));
}

export function normalizeCutoutParams(raw: Partial<CutoutParams> | null | undefined): CutoutParams {
  const p = { ...cutoutDefaults, ...(raw ?? {}) };
  const topic = typeof p.topic === "string" && (p.topic === "random" || cutoutTopics.some((t) => t.key === p.topic)) ? p.topic : "random";
  const perPage = perPageChoices.includes(p.perPage as 2) ? p.perPage : cutoutDefaults.perPage;
  return {
    ...p,
    topic,
    perPage,
    count: clampInt(p.count, cutoutDefaults.count, 1, cutoutMaxPages(topic, perPage)),
    dashStyle: p.dashStyle === "dense" ? "dense" : "regular",
    showScissors: p.showScissors !== false,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function cutoutPageCount(raw: CutoutParams): number {
  const p = normalizeCutoutParams(raw);
  return Math.max(1, Math.min(p.count, cutoutMaxPages(p.topic, p.perPage)));
}

export interface CutoutPagePlan {
  theme: CutoutTopic;
  slugs: string[];
  scissorsOffsets: { x: number; y: number }[][];
}

const scissorsCandidates = [
  { x: -0.06, y: -0.06 },
  { x: 1.06, y: -0.06 },
  { x: -0.06, y: 1.06 },
  { x: 1.06, y: 1.06 },
  { x: 0.5, y: -0.08 },
  { x: 0.5, y: 1.08 },
  { x: -0.08, y: 0.5 },
  { x: 1.08, y: 0.5 },
];

export function planCutoutPage(raw: CutoutParams, pageIndex: number): CutoutPagePlan {
  const params = normalizeCutoutParams(raw);
  const B = seedOr1(params.seed) * 7919;
  const theme = params.topic === "random" ? pickByHash(B * 37 + pageIndex * 101, cutoutTopics) : cutoutTopics.find((t) => t.key === params.topic)!;
  const slugs = poolWindow(theme.pool, params.perPage, B, pageIndex);
  const scissorsOffsets = slugs.map((_, b) => {
    const rng = mulberry32(B * 191 + pageIndex * 53 + b * 17);
    const order = shuffle(scissorsCandidates, rng);
    return order.slice(0, 1 + Math.floor(rng() * 2));
  });
  return { theme, slugs, scissorsOffsets };
}

export interface Cell {
  x: number;
  y: number;
  width: number;
  height: number;
}

export function stickerCells(perPage: number): Cell[] {
  const [cols, rows] = perPage === 2 ? [1, 2] : perPage === 4 ? [2, 2] : [2, 3];
  const width = 495 / cols;
  const height = 547 / rows;
  return Array.from({ length: cols * rows }, (_, i) => ({
    x: 50 + (i % cols) * width,
    y: 667 - (Math.floor(i / cols) + 1) * height,
    width,
    height,
  }));
}

/** Where a picture of w × h px stands in its cell: the longer side 0.78 of the inner box, centred. */
export function stickerBox(cell: Cell, w: number, h: number): { x: number; y: number; width: number; height: number } {
  const V = 0.78 * Math.min(cell.width - 28, cell.height - 28);
  const width = w >= h ? V : (V * w) / h;
  const height = w >= h ? (V * h) / w : V;
  return { x: cell.x + (cell.width - width) / 2, y: cell.y + (cell.height - height) / 2, width, height };
}

/**
 * The cut lines of a picture at one sticker size, made once for the page's life. The offset is in
 * page points, so the same picture at another size has lines of its own.
 */
export function stickerContour(url: string, png: Uint8Array, perPage: number): Contour | null {
  return madeOnce(`cutout:${url}:${perPage}`, () => {
    const pixels = pictureToPixels(png);
    if (!pixels) return null;
    const box = stickerBox(stickerCells(perPage)[0]!, pixels.width, pixels.height);
    const contour = cutLinePolygons(pixels, box.width / pixels.width, cutOffsetPt);
    if (!contour) console.warn(`[contour] too_few_foreground key=${url}`);
    return contour;
  });
}

// The subtitle rule (baseline 704 less 10, 1.2 pt) and the footer rule (y 92, 2.6 pt) the scissors keep clear of.
const subtitleRuleY = 694 - 0.6;
const footerRuleTop = 92 + 1.3;

/**
 * The scissors' centre, kept inside the page border so the whole picture stays in the frame, and
 * between the subtitle and footer rules, which the middle points of a one-column page would cross.
 */
export function scissorsCentre(cell: Cell, at: { x: number; y: number }): { x: number; y: number } {
  const lo = 26 + 8 + 2;
  const x = Math.min(pageWidth - lo, Math.max(lo, cell.x + cell.width * at.x));
  const y = Math.min(subtitleRuleY - 8 - 2, Math.max(footerRuleTop + 8 + 2, cell.y + cell.height * at.y));
  return { x, y };
}

const lineInk = [0.3, 0.34, 0.4] as const;

function drawDashedRect(page: PDFPage, x: number, y: number, w: number, h: number, dash: number[]): void {
  page.drawRectangle({ x, y, width: w, height: h, borderColor: color(lineInk), borderWidth: 0.9, borderDashArray: dash, borderLineCap: LineCapStyle.Round });
}

async function drawSticker(sheet: SheetDocument, page: PDFPage, cell: Cell, slug: string, perPage: number, dash: number[]): Promise<void> {
  const url = flashcardImageUrl(slug);
  const png = await sheet.bytes(url, slug);
  if (!png || !url) return;
  const image = await sheet.embedPng(png, slug);
  if (!image) return;
  const box = stickerBox(cell, image.width, image.height);
  page.drawImage(image, box);
  const contour = stickerContour(url, png, perPage);
  if (!contour) {
    drawDashedRect(page, box.x - 8, box.y - 8, box.width + 16, box.height + 16, dash);
    console.log(`[cutout] outline_fallback_rect slug=${slug} contour=null`);
    return;
  }
  const kx = box.width / contour.imgW;
  const ky = box.height / contour.imgH;
  for (const polygon of contour.polygons) {
    // in page points from the picture's top-left corner, so width and dashes keep their size
    const path = polygonToSvgPath(polygon.map((p) => ({ x: p.x * kx, y: p.y * ky })));
    page.drawSvgPath(path, {
      x: box.x,
      y: box.y + box.height,
      borderColor: color(lineInk),
      borderWidth: 0.9,
      borderDashArray: dash,
      borderLineCap: LineCapStyle.Round,
    });
  }
}

export async function generateCutoutPdf(raw: CutoutParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeCutoutParams(raw);
  const keys = new Set<string>(["scissors"]);
  for (const t of cutoutTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.pool]) keys.add(k);
  const pages = cutoutPageCount(params);
  const sheet = await setupSheetDocument({ tag: "cutout", params: raw, options, imageKeys: keys, preloadLog: "preload_slugs" });
  const dash = dashPatterns[params.dashStyle]!;
  const cjk = !!sheet.fonts.cjk;
  for (let i = 0; i < pages; i++) {
    const plan = planCutoutPage(params, i);
    const T = plan.theme;
    const page = sheet.doc.addPage([pageWidth, pageHeight]);
    if (params.decorate) await drawPageFrame(sheet, page, T);
    await drawTitleRow(sheet, page, T, { cjkText: T.title, englishText: "Cutout", baseline: 732, pictureSize: 32, size: 24, decorate: params.decorate });
    await drawSubtitleRow(sheet, page, T, {
      left: cjk ? "沿着虚线把每张贴纸剪下来吧" : "Cut along the dashed line",
      right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
      baseline: 704,
      decorate: params.decorate,
    });
    const cells = stickerCells(params.perPage);
    const scissors = params.showScissors ? await sheet.image("scissors") : null;
    for (let b = 0; b < plan.slugs.length; b++) {
      const cell = cells[b]!;
      await drawSticker(sheet, page, cell, plan.slugs[b]!, params.perPage, dash);
      if (scissors) {
        for (const at of plan.scissorsOffsets[b]!) {
          const c = scissorsCentre(cell, at);
          page.drawImage(scissors, { x: c.x - 8, y: c.y - 8, width: 16, height: 16 });
        }
      }
    }
    await drawFooterCaption(sheet, page, T, "沿着虚线小心地剪下来，可以贴在本子上、装饰房间，或者送给朋友~", "Cut along the dashed lines carefully.", params.decorate);
    drawBrandLines(sheet, page, englishBrand);
  }
  return finishSheetDocument(sheet, options);
}

export const cutoutPdf: SheetBuilder<CutoutParams> = { code: "cutout", generatePdf: generateCutoutPdf };
