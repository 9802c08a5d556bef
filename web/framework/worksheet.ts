import type { PDFPage } from "pdf-lib";
import type { PageTheme } from "./contract";
import { drawBrandLines, themeInk, type SheetDocument } from "./document";
import { cutChildName } from "./childName";
import { startSheetPage } from "./sheetPage";
import { drawCentredStarLine } from "./starLine";
import { storedSeed } from "./storedParams";

// The numbered worksheets (sums, vertical sums, word problems, dictation): what their params share
// and the page they share, title and settings line at the top, one line and the brand at the foot.

/** The fields every worksheet stores besides its own choices. */
export interface WorksheetFields {
  withAnswer: boolean;
  childName: string;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

/** A worksheet made of so many pages of so many questions. */
export interface PagedWorksheetFields extends WorksheetFields {
  perPage: number;
  pages: number;
}

/** The shared fields of stored params read back; `childMax` cuts the name as the panel does. */
export function storedWorksheetFields(
  p: { withAnswer?: unknown; childName?: unknown; decorate?: unknown; seed?: unknown },
  childMax?: number,
): { withAnswer: boolean; childName: string; decorate: boolean; seed: number } {
  return {
    withAnswer: p.withAnswer === true,
    childName: typeof p.childName === "string" ? cutChildName(p.childName, childMax) : "",
    decorate: p.decorate !== false,
    seed: storedSeed(p.seed),
  };
}

export const worksheetLayout = {
  titleBaseline: 732,
  titlePicture: 32,
  subtitleBaseline: 704,
  footerBaseline: 95,
  footerSize: 11,
  brandBaseline: 70,
  authorBaseline: 55,
} as const;

export interface WorksheetHead {
  titleCjk: string;
  titleEnglish: string;
  /** The title's text size when a sheet fits it to the line. */
  titleSize?: number;
  left: string;
  right: string;
  decorate: boolean;
  /** Some sheets keep the settings line bare even when decorated. */
  plainSubtitle?: boolean;
}

export function startWorksheetPage(sheet: SheetDocument, theme: PageTheme, h: WorksheetHead): Promise<PDFPage> {
  const L = worksheetLayout;
  return startSheetPage(sheet, theme, {
    frame: h.decorate,
    title: {
      cjkText: h.titleCjk,
      englishText: h.titleEnglish,
      baseline: L.titleBaseline,
      pictureSize: L.titlePicture,
      ...(h.titleSize === undefined ? {} : { size: h.titleSize }),
      decorate: h.decorate,
    },
    subtitle: { left: h.left, right: h.right, baseline: L.subtitleBaseline, decorate: h.decorate && !h.plainSubtitle },
  });
}

/** The footer line (its ⭐ drawn as a star) and the brand lines. */
export function finishWorksheetPage(sheet: SheetDocument, page: PDFPage, theme: PageTheme, footer: string, englishBrand: string): void {
  const L = worksheetLayout;
  drawCentredStarLine(page, footer, L.footerBaseline, sheet.fonts.cjk ?? sheet.fonts.helvetica, L.footerSize, themeInk(theme, 0.4));
  drawBrandLines(sheet, page, englishBrand, L.brandBaseline, L.authorBaseline);
}
