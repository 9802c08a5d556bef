// The vertical-calc sheet's document: params, content and drawing. Its panel and record are in
// verticalCalc.tsx, so the document worker loads this without the page's UI.
import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawRule, finishSheetDocument, pageWidth, setupSheetDocument, type DocFonts } from "../../framework/document";
import { mulberry32, pickByHash, seedOr1, themeHash, type Rng } from "../../framework/random";
import { toPrintableAscii } from "../../framework/text";
import type { PresetRow } from "../../framework/presets";
import { arithmeticThemes, badgeColors, dottedToday, roundCounter } from "./arithmeticPdf";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedInt } from "../../framework/storedParams";
import { startWorksheetPage, finishWorksheetPage, storedWorksheetFields, type PagedWorksheetFields } from "../../framework/worksheet";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type VerticalOp = "+" | "-" | "*";

export interface VerticalCalcParams extends PagedWorksheetFields {
  op: VerticalOp;
  digits: 2 | 3;
}

export const verticalCalcDefaults: VerticalCalcParams = {
  op: "+",
  digits: 3,
  perPage: 12,
  pages: 4,
  withAnswer: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const verticalOps: Readonly<Record<VerticalOp, { cn: string; symbol: string }>> = {
  "+": { cn: "加法竖式", symbol: "+" },
  "-": { cn: "减法竖式", symbol: "-" },
  "*": { cn: "乘法竖式", symbol: "×" },
};

export const verticalPerPageRange = [6, 15] as const;
export const verticalPagesRange = [1, 20] as const;

/** Stored params brought into the panel's ranges; what the panel makes passes unchanged. */
export function normalizeVerticalCalcParams(raw: Partial<VerticalCalcParams> | null | undefined): VerticalCalcParams {
  const p = { ...verticalCalcDefaults, ...(raw ?? {}) };
  return {
    ...p,
    op: typeof p.op === "string" && p.op in verticalOps ? p.op : verticalCalcDefaults.op,
    digits: p.digits === 2 ? 2 : p.digits === 3 ? 3 : verticalCalcDefaults.digits,
    perPage: storedInt(p.perPage, verticalPerPageRange[0], verticalPerPageRange[1], verticalCalcDefaults.perPage),
    pages: storedInt(p.pages, verticalPagesRange[0], verticalPagesRange[1], verticalCalcDefaults.pages),
    ...storedWorksheetFields(p),
  };
}

const presetRows: readonly { key: string; label: string; hint: string; op: VerticalOp; digits: 2 | 3; perPage: number }[] = [
  { key: "g2-add", label: "二年级·两位数加法", hint: "进位加法竖式", op: "+", digits: 2, perPage: 12 },
  { key: "g2-sub", label: "二年级·两位数减法", hint: "退位减法竖式", op: "-", digits: 2, perPage: 12 },
  { key: "g3-add3", label: "三年级·三位数加减", hint: "三位数进退位", op: "+", digits: 3, perPage: 12 },
  { key: "g3-mul", label: "三年级·多位数乘一位", hint: "三位 × 一位竖式", op: "*", digits: 3, perPage: 12 },
];

export const verticalPresets: readonly PresetRow<VerticalCalcParams>[] = presetRows.map((row) => ({
  key: row.key,
  label: row.label,
  hint: row.hint,
  apply: (params) => ({ ...params, op: row.op, digits: row.digits, perPage: row.perPage }),
}));

export function verticalPresetIsActive(preset: PresetRow<VerticalCalcParams>, params: VerticalCalcParams): boolean {
  const next = preset.apply(params);
  return next.op === params.op && next.digits === params.digits && next.perPage === params.perPage;
}

const themeOrder = ["数字工坊", "勇者闯关", "小小天才", "魔法学院", "太空学校", "科技未来", "森林学堂", "海洋探险"];
export const verticalThemes: readonly PageTheme[] = themeOrder.map((title) => arithmeticThemes.find((t) => t.title === title)!);

// ---------------------------------------------------------------------------
// 2. Content

export interface VerticalProblem {
  a: number;
  b: number;
  op: VerticalOp;
  ans: number;
}

export function randomDigits(rng: Rng, n: number): number {
  const lo = 10 ** (n - 1);
  const hi = 10 ** n - 1;
  return lo + Math.trunc(rng() * (hi - lo + 1));
}

export function makeVerticalProblem(rng: Rng, op: VerticalOp, digits: number): VerticalProblem {
  if (op === "*") {
    const a = randomDigits(rng, digits);
    const b = 2 + Math.trunc(rng() * 8);
    return { a, b, op, ans: a * b };
  }
  const x = randomDigits(rng, digits);
  const y = randomDigits(rng, digits);
  if (op === "+") return { a: x, b: y, op, ans: x + y };
  const a = Math.max(x, y);
  const b = Math.min(x, y);
  return { a, b, op, ans: a - b };
}

/** Every page's problems from one stream, so more pages keep the earlier ones. */
export function buildVerticalPages(raw: Partial<VerticalCalcParams>): VerticalProblem[][] {
  const params = normalizeVerticalCalcParams(raw);
  const rng = mulberry32(seedOr1(params.seed));
  const pages: VerticalProblem[][] = [];
  for (let i = 0; i < params.pages; i++) {
    const page: VerticalProblem[] = [];
    for (let j = 0; j < params.perPage; j++) page.push(makeVerticalProblem(rng, params.op, params.digits));
    pages.push(page);
  }
  return pages;
}

export function verticalTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的竖式闯关` : "竖 式 计 算";
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Column Math` : "Column Math";
}

export function verticalSubtitle(op: VerticalOp, digits: number, date: string, cjk: boolean): string {
  if (cjk) {
    const phrase = op === "*" ? `${digits} 位 × 1 位` : `${digits} 位数`;
    return `${verticalOps[op].cn} · ${phrase}    ${date}`;
  }
  // Helvetica has no Chinese: the digits phrase in English words.
  const phrase = op === "*" ? `${digits} digits × 1 digit` : `${digits} digits`;
  return `Column ${verticalOps[op].symbol}  ${phrase}    ${date}`;
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const verticalOpColors: Readonly<Record<VerticalOp, RgbFraction>> = {
  "+": [0.18, 0.66, 0.34],
  "-": [0.96, 0.55, 0.16],
  "*": [0.49, 0.27, 0.71],
};
const digitInk: RgbFraction = [0.12, 0.12, 0.14];
const ruleInk: RgbFraction = [0.25, 0.25, 0.3];
const boxFill: RgbFraction = [0.93, 0.96, 1];
const boxBorder: RgbFraction = [0.31, 0.51, 0.88];
const answerRed: RgbFraction = [0.86, 0.24, 0.24];

const GRID_TOP = 670;
const GRID_BOTTOM = 120;
const GRID_LEFT = 40;
const GRID_COLUMNS = 3;
const COLUMN = 18;
const DIGIT_SIZE = 16;
const BADGE_RADIUS = 8;
const UPPER_BASELINE = 28;
const LOWER_BASELINE = 50;
const RULE_DROP = 57;
const BOX_BOTTOM_DROP = 81;
const BOX_WIDTH = COLUMN - 3;
const BOX_HEIGHT = 22 - 3;
const ANSWER_SIZE = DIGIT_SIZE * 0.85;
const FOOTER_CJK = "对齐数位，一位一位算，全对给自己一个 ⭐";
const FOOTER_EN = "Line up the digits — you can do it!";

export function verticalGridShape(count: number) {
  const rows = Math.max(1, Math.ceil(count / GRID_COLUMNS));
  return { cols: GRID_COLUMNS, rows, rowHeight: (GRID_TOP - GRID_BOTTOM) / rows, colWidth: (pageWidth - 80) / GRID_COLUMNS };
}

/** The block's edges inside its cell: a sign column plus one column per digit of the longest number. */
export function columnBlock(problem: VerticalProblem, x0: number, width: number) {
  const L = Math.max(String(problem.a).length, String(problem.b).length, String(problem.ans).length);
  const block = COLUMN + COLUMN * L;
  const left = x0 + (width - block) / 2;
  return { left, right: left + block, block };
}

export function drawColumnProblem(
  page: PDFPage,
  fonts: DocFonts,
  x0: number,
  top: number,
  width: number,
  problem: VerticalProblem,
  j: number,
  badge: RgbFraction,
  withAnswer: boolean,
): void {
  const bold = fonts.bold;
  const { left, right } = columnBlock(problem, x0, width);
  const colCentre = (k: number) => right - (k + 0.5) * COLUMN;

  const label = String(j + 1);
  const labelSize = j + 1 < 10 ? 10 : 9;
  const cx = left + 4;
  const cy = top - 8;
  page.drawCircle({ x: cx, y: cy, size: BADGE_RADIUS, color: color(badge) });
  page.drawText(label, { x: cx - bold.widthOfTextAtSize(label, labelSize) / 2, y: cy - labelSize / 3, size: labelSize, font: bold, color: color([1, 1, 1]) });

  const digitsRight = (text: string, baseline: number, size: number, ink: RgbFraction) => {
    const chars = [...text].reverse();
    chars.forEach((ch, k) => {
      page.drawText(ch, { x: colCentre(k) - bold.widthOfTextAtSize(ch, size) / 2, y: baseline, size, font: bold, color: color(ink) });
    });
  };
  digitsRight(String(problem.a), top - UPPER_BASELINE, DIGIT_SIZE, digitInk);
  digitsRight(String(problem.b), top - LOWER_BASELINE, DIGIT_SIZE, digitInk);
  page.drawText(verticalOps[problem.op].symbol, { x: left, y: top - LOWER_BASELINE, size: DIGIT_SIZE, font: bold, color: color(verticalOpColors[problem.op]) });
  drawRule(page, left, right, top - RULE_DROP, 1.4, ruleInk);

  const result = [...String(problem.ans)].reverse();
  result.forEach((ch, k) => {
    const c = colCentre(k);
    const bottom = top - BOX_BOTTOM_DROP;
    page.drawRectangle({ x: c - BOX_WIDTH / 2, y: bottom, width: BOX_WIDTH, height: BOX_HEIGHT, color: color(boxFill), borderColor: color(boxBorder), borderWidth: 1 });
    if (withAnswer) {
      page.drawText(ch, { x: c - bold.widthOfTextAtSize(ch, ANSWER_SIZE) / 2, y: bottom + 4, size: ANSWER_SIZE, font: bold, color: color(answerRed) });
    }
  });
}

export function verticalImageKeys(): string[] {
  return themeFrameKeys(verticalThemes);
}

export async function generateVerticalCalcPdf(raw: VerticalCalcParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeVerticalCalcParams(raw);
  const sheet = await setupSheetDocument({
    tag: "vertical",
    params: raw,
    options,
    logOptions: true,
    imageKeys: verticalImageKeys(),
    embedWarning: (key) => `[vertical] embed_emoji_failed slug=${key}`,
  });
  const { fonts } = sheet;
  const cjk = fonts.cjk !== null;
  const date = dottedToday();
  const pages = buildVerticalPages(params);
  for (let i = 0; i < pages.length; i++) {
    const theme = pickByHash(themeHash(params.seed, i), verticalThemes);
    const page = await startWorksheetPage(sheet, theme, {
      titleCjk: verticalTitle(params.childName, true),
      titleEnglish: verticalTitle(params.childName, false),
      left: verticalSubtitle(params.op, params.digits, date, cjk),
      right: roundCounter(i, pages.length, cjk),
      decorate: params.decorate,
    });
    const problems = pages[i]!;
    const { cols, rowHeight, colWidth } = verticalGridShape(problems.length);
    problems.forEach((problem, j) => {
      const row = Math.floor(j / cols);
      const x0 = GRID_LEFT + (j % cols) * colWidth;
      const top = GRID_TOP - row * rowHeight;
      drawColumnProblem(page, fonts, x0, top, colWidth, problem, j, badgeColors[j % badgeColors.length]!, params.withAnswer);
    });
    finishWorksheetPage(sheet, page, theme, cjk ? FOOTER_CJK : FOOTER_EN, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const verticalCalcPdf: SheetBuilder<VerticalCalcParams> = { code: "vertical-calc", generatePdf: generateVerticalCalcPdf };
