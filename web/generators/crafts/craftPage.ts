import type { PDFPage } from "pdf-lib";
import type { PageTheme } from "../../framework/contract";
import {
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  pageHeight,
  type SheetDocument,
} from "../../framework/document";
import type { NamedSlug } from "../../framework/pictureNames";
import { poolWindow, seedOr1 } from "../../framework/random";
import type { NamedTopic } from "./colorTraceData";

// The page plan and frame the one-picture-a-page craft sheets share (colour by trace, find the piece).

export const englishBrand = "Mirelo · Notes for childhood";
export const titleBaseline = pageHeight - 112;
export const subtitleBaseline = pageHeight - 138;

export interface NamedItem extends NamedSlug {
  topic: string;
}

/** A stored topic the table does not hold falls back to "random". */
export function clampNamedTopic(value: unknown, topics: readonly NamedTopic[]): string {
  return typeof value === "string" && topics.some((t) => t.key === value) ? value : "random";
}

export function clampInt(value: unknown, fallback: number, min: number, max: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(Math.max(min, max), Math.max(min, n));
}

export function clampSeed(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 1;
}

/** Every item of a topic (or of all topics for "random"), tagged with the topic it came from. */
export function itemsOfTopic(topic: string, topics: readonly NamedTopic[]): NamedItem[] {
  const rows = topic === "random" ? topics : topics.filter((t) => t.key === topic);
  return rows.flatMap((t) => t.pool.map((item) => ({ ...item, topic: t.key })));
}

/** Item of page r: a reshuffled pass of the list, each item once before any repeats. */
export function itemForPage<T>(items: readonly T[], seed: unknown, r: number): T | undefined {
  return poolWindow(items, 1, seedOr1(seed), r)[0];
}

export interface CraftPageText {
  titleCjk: string;
  titleEnglish: string;
  titleSize: number;
  subtitleCjk: string;
  subtitleEnglish: string;
  pageIndex: number;
  pageCount: number;
  decorate: boolean;
}

/** Frame (when decorated), title row and subtitle row. */
export async function startCraftPage(sheet: SheetDocument, theme: PageTheme, t: CraftPageText): Promise<PDFPage> {
  const page = sheet.doc.addPage([595, 842]);
  if (t.decorate) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, {
    cjkText: t.titleCjk,
    englishText: t.titleEnglish,
    baseline: titleBaseline,
    pictureSize: 36,
    size: t.titleSize,
    decorate: t.decorate,
  });
  const cjk = !!sheet.fonts.cjk;
  const n = t.pageIndex + 1;
  await drawSubtitleRow(sheet, page, theme, {
    left: cjk ? t.subtitleCjk : t.subtitleEnglish,
    right: cjk ? `第 ${n} / ${t.pageCount} 页` : `Page ${n} / ${t.pageCount}`,
    baseline: subtitleBaseline,
    decorate: t.decorate,
  });
  return page;
}

export async function finishCraftPage(sheet: SheetDocument, page: PDFPage, theme: PageTheme, footerCjk: string, footerEnglish: string, decorate: boolean): Promise<void> {
  await drawFooterCaption(sheet, page, theme, footerCjk, footerEnglish, decorate);
  drawBrandLines(sheet, page, englishBrand);
}

/** Fits a w × h picture into a square of side `box`, keeping its aspect, centred. */
export function fitSquare(w: number, h: number, x: number, y: number, box: number): { x: number; y: number; width: number; height: number } {
  const aspect = w / h;
  const width = aspect >= 1 ? box : box * aspect;
  const height = aspect >= 1 ? box / aspect : box;
  return { x: x + (box - width) / 2, y: y + (box - height) / 2, width, height };
}
