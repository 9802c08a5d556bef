// The schulte sheet's document: params, content and drawing. Its panel and record are in
// schulte.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, Rgb255, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawCentredText,
  drawRule,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  subtitleGrey,
  themeInk,
  titleInk,
  type SheetDocument,
} from "../../framework/document";
import { pickCountTopic } from "../../framework/countTopics";
import { countTopicFrameKeys } from "../../framework/countTopicFrame";
import { mulberry32, pageSeed, shuffle, themeHash } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { storedInt, storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type SchulteMode = "number" | "color";

export interface SchulteParams {
  size: number;
  mode: SchulteMode;
  perPage: number;
  pages: number;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const schulteDefaults: SchulteParams = {
  size: 5,
  mode: "number",
  perPage: 2,
  pages: 4,
  decorate: true,
  seed: 1,
};

export const schulteSizes = [3, 4, 5, 6] as const;
export const schultePerPageChoices = [1, 2, 3] as const;
export const schultePagesRange = [1, 10] as const;

export const schultePastels: readonly Rgb255[] = [
  [255, 224, 224],
  [255, 240, 210],
  [255, 250, 205],
  [220, 245, 220],
  [215, 235, 250],
  [235, 225, 250],
];

/** Stored records may hold what the panel never offers; bring them into its ranges. */
export function normalizeSchulteParams(raw: Partial<SchulteParams> | null | undefined): SchulteParams {
  const p = { ...schulteDefaults, ...(raw ?? {}) };
  return {
    ...p,
    size: storedInt(p.size, schulteSizes[0], schulteSizes[schulteSizes.length - 1]!, schulteDefaults.size),
    mode: p.mode === "color" ? "color" : "number",
    perPage: storedInt(p.perPage, 1, 3, schulteDefaults.perPage),
    pages: storedInt(p.pages, schultePagesRange[0], schultePagesRange[1], schulteDefaults.pages),
    decorate: p.decorate !== false,
    seed: storedSeed(p.seed),
  };
}

export function schultePageCount(params: SchulteParams): number {
  return Math.max(1, normalizeSchulteParams(params).pages);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface SchulteSet {
  size: number;
  /** 1..n² in reading order, row by row from the top. */
  cells: number[];
  /** One tint index per cell in the colour mode, empty otherwise. */
  colorIdx: number[];
}

export function schulteSetSeed(seed: unknown, q: number): number {
  return pageSeed(seed, q);
}

/** Set q, counted over the whole document; independent of perPage. */
export function makeSchulteSet(raw: Partial<SchulteParams>, q: number): SchulteSet {
  const params = normalizeSchulteParams(raw);
  const n = params.size;
  const rng = mulberry32(schulteSetSeed(params.seed, q));
  const cells = shuffle(
    Array.from({ length: n * n }, (_, k) => k + 1),
    rng,
  );
  // Tints are drawn after the shuffle so the colour mode keeps the numbers.
  const colorIdx = params.mode === "color" ? cells.map(() => Math.floor(rng() * schultePastels.length)) : [];
  return { size: n, cells, colorIdx };
}

export function schulteInstruction(size: number, cjk: boolean): string {
  if (!cjk) return "Find 1 to the end in order, time yourself!";
  switch (size) {
    case 3:
      return "用手指按 1→9 顺序点读，破 10 秒很棒！";
    case 4:
      return "用手指按 1→16 顺序点读，目标 20 秒内！";
    case 5:
      return "用手指按 1→25 顺序点读，25～35 秒达标，破 20 秒超棒！";
    case 6:
      return "用手指按 1→36 顺序点读，目标 50 秒内，越练越快！";
    default:
      return "用手指按顺序点读，用秒表计时！";
  }
}

export function schultePageTheme(seed: unknown, pageIndex: number): PageTheme {
  return pickCountTopic(themeHash(seed, pageIndex), "random");
}

export interface SchulteBand {
  top: number;
  /** Cell side. */
  cell: number;
  gridLeft: number;
  gridBottom: number;
}

/** Band j of perPage bands for an n × n grid. */
export function schulteBand(n: number, perPage: number, j: number): SchulteBand {
  const band = (BANDS_TOP - BANDS_BOTTOM) / perPage;
  const top = BANDS_TOP - j * band;
  const area = band - BAND_HEADER - BAND_FOOTER;
  const cell = Math.min(GRID_MAX_WIDTH / n, area / n);
  const side = n * cell;
  return { top, cell, gridLeft: (pageWidth - side) / 2, gridBottom: top - BAND_HEADER - (area - side) / 2 - side };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 34;
const INSTRUCTION_BASELINE = 704;
const INSTRUCTION_SIZE = 11.5;
const BANDS_TOP = 680;
const BANDS_BOTTOM = 100;
const BAND_HEADER = 22;
const BAND_FOOTER = 28;
const GRID_MAX_WIDTH = 380;
const LABEL_SIZE = 13;
const LABEL_DROP = 16;
const NUMBER_MAX = 26;
const TIME_DROP = 20;
const TIME_SIZE = 11;
const TIME_BLANK = 56;
const timeInk: RgbFraction = [0.4, 0.42, 0.46];
const blankInk: RgbFraction = [0.55, 0.57, 0.6];
const FOOTER_BASELINE = 72;
const FOOTER_RULE_Y = 89;
const FOOTER_PICTURE_Y = 82;
const FOOTER_PICTURE = 14;
const BRAND_BASELINE = 50;

function drawSet(sheet: SheetDocument, page: PDFPage, theme: PageTheme, set: SchulteSet, q: number, band: SchulteBand): void {
  const { cjk, bold, helvetica } = sheet.fonts;
  drawCentredText(page, cjk ? `第 ${q + 1} 组` : `Set ${q + 1}`, band.top - LABEL_DROP, {
    font: cjk ?? bold,
    size: LABEL_SIZE,
    color: themeInk(theme, 0.36),
  });
  const n = set.size;
  const c = band.cell;
  const size = Math.min(0.42 * c, NUMBER_MAX);
  const border = color(themeInk(theme, 0.28));
  const top = band.gridBottom + n * c;
  set.cells.forEach((value, k) => {
    const x = band.gridLeft + (k % n) * c;
    const y = top - (Math.floor(k / n) + 1) * c;
    const tint = set.colorIdx[k];
    if (tint !== undefined) {
      const [r, g, b] = schultePastels[tint]!;
      page.drawRectangle({ x, y, width: c, height: c, color: color([r / 255, g / 255, b / 255]) });
    }
    page.drawRectangle({ x, y, width: c, height: c, borderColor: border, borderWidth: 1 });
    const label = String(value);
    const w = bold.widthOfTextAtSize(label, size);
    drawText(page, label, x + (c - w) / 2, y + c / 2 - 0.36 * size, { font: bold, size, color: titleInk });
  });

  // 用时 ____ 秒   最佳 ____ 秒, centred as one row
  const font = cjk ?? helvetica;
  const [timeWord, unit, bestWord] = cjk ? ["用时", "秒", "最佳"] : ["Time", "s", "Best"];
  const tw = (t: string) => textWidth(font, t, TIME_SIZE);
  const total = tw(timeWord) + 6 + TIME_BLANK + 6 + tw(unit) + 26 + tw(bestWord) + 6 + TIME_BLANK + 6 + tw(unit);
  const baseline = band.gridBottom - TIME_DROP;
  const style = { font, size: TIME_SIZE, color: timeInk };
  let x = (pageWidth - total) / 2;
  const blank = () => {
    page.drawLine({ start: { x, y: baseline - 1 }, end: { x: x + TIME_BLANK, y: baseline - 1 }, thickness: 0.8, color: color(blankInk) });
    x += TIME_BLANK + 6;
  };
  x += drawText(page, timeWord, x, baseline, style) + 6;
  blank();
  x += drawText(page, unit, x, baseline, style) + 26;
  x += drawText(page, bestWord, x, baseline, style) + 6;
  blank();
  drawText(page, unit, x, baseline, style);
}

async function drawFooter(sheet: SheetDocument, page: PDFPage, theme: PageTheme, decorate: boolean): Promise<void> {
  const { cjk, helvetica } = sheet.fonts;
  drawCentredText(
    page,
    cjk ? "用秒表计时，每天记录成绩，专注力越练越强！" : "Time yourself every day — focus grows with practice!",
    FOOTER_BASELINE,
    { font: cjk ?? helvetica, size: 11, color: themeInk(theme, 0.4) },
  );
  if (!decorate) return;
  const mid = pageWidth / 2;
  drawRule(page, mid - 40, mid + 40, FOOTER_RULE_Y, 2.6, themeInk(theme, 0.3));
  const [a, b] = await Promise.all([sheet.image(theme.ambient[0]), sheet.image(theme.ambient[1])]);
  const s = FOOTER_PICTURE;
  if (a) page.drawImage(a, { x: mid - 40 - 10 - s, y: FOOTER_PICTURE_Y, width: s, height: s });
  if (b) page.drawImage(b, { x: mid + 40 + 10, y: FOOTER_PICTURE_Y, width: s, height: s });
}

export async function generateSchultePdf(raw: SchulteParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeSchulteParams(raw);
  const sheet = await setupSheetDocument({ tag: "schulte", params: raw, options, imageKeys: countTopicFrameKeys() });
  const { cjk, helvetica } = sheet.fonts;
  const pages = schultePageCount(params);
  for (let i = 0; i < pages; i++) {
    const theme = schultePageTheme(params.seed, i);
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: "舒 尔 特 方 格",
        englishText: "Schulte Grid",
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: params.decorate,
      },
    });
    drawCentredText(page, schulteInstruction(params.size, cjk !== null), INSTRUCTION_BASELINE, {
      font: cjk ?? helvetica,
      size: INSTRUCTION_SIZE,
      color: subtitleGrey,
    });
    for (let j = 0; j < params.perPage; j++) {
      const q = i * params.perPage + j;
      drawSet(sheet, page, theme, makeSchulteSet(params, q), q, schulteBand(params.size, params.perPage, j));
    }
    await drawFooter(sheet, page, theme, params.decorate);
    drawBrandLines(sheet, page, "Mirelo", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const schultePdf: SheetBuilder<SchulteParams> = { code: "schulte", generatePdf: generateSchultePdf };
