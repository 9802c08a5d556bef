// The arithmetic sheet's document: params, content and drawing. Its panel and record are in
// arithmetic.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFPage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawText, finishSheetDocument, pageWidth, setupSheetDocument, themeInk, type DocFonts } from "../../framework/document";
import { mulberry32, pickByHash, seedOr1, themeHash, type Rng } from "../../framework/random";
import { textWidth, toPrintableAscii } from "../../framework/text";
import type { PresetRow } from "../../framework/presets";
import { arithmeticDifficulties, arithmeticPresetRows, arithmeticThemes, type ArithmeticDifficulty, type ArithmeticOp } from "./arithmeticData";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedInt } from "../../framework/storedParams";
import { startWorksheetPage, finishWorksheetPage, type PagedWorksheetFields, storedWorksheetFields } from "../../framework/worksheet";

export { arithmeticDifficulties, arithmeticThemes };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type BlankMode = "classic" | "mixed";
export type Structure = "single" | "twoStep";

export interface ArithmeticParams extends PagedWorksheetFields {
  difficulty: ArithmeticDifficulty;
  ops: ArithmeticOp[];
  blankMode: BlankMode;
  structure: Structure;
  divRemainder: boolean;
}

export const arithmeticDefaults: ArithmeticParams = {
  difficulty: "medium",
  ops: ["+", "-"],
  perPage: 20,
  pages: 5,
  withAnswer: false,
  blankMode: "classic",
  structure: "single",
  divRemainder: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const perPageRange = [10, 30] as const;
export const pagesRange = [1, 20] as const;
export const childNameMax = 12;
const allOps: readonly ArithmeticOp[] = ["+", "-", "*", "/"];

/**
 * Stored params (history, favourites, topics) may hold what the panel never offers;
 * bring them into the panel's ranges so no record can break a sheet. Values the panel
 * can produce pass through unchanged.
 */
export function normalizeArithmeticParams(raw: Partial<ArithmeticParams> | null | undefined): ArithmeticParams {
  const p = { ...arithmeticDefaults, ...(raw ?? {}) };
  const ops = Array.isArray(p.ops) ? p.ops.filter((o): o is ArithmeticOp => allOps.includes(o as ArithmeticOp)) : [];
  return {
    ...p,
    difficulty: p.difficulty in arithmeticDifficulties ? p.difficulty : arithmeticDefaults.difficulty,
    ops,
    perPage: storedInt(p.perPage, perPageRange[0], perPageRange[1], arithmeticDefaults.perPage),
    pages: storedInt(p.pages, pagesRange[0], pagesRange[1], arithmeticDefaults.pages),
    blankMode: p.blankMode === "mixed" ? "mixed" : "classic",
    structure: p.structure === "twoStep" ? "twoStep" : "single",
    divRemainder: p.divRemainder === true,
    ...storedWorksheetFields(p, childNameMax),
  };
}

export type ArithmeticPreset = PresetRow<ArithmeticParams>;

export const arithmeticPresets: readonly ArithmeticPreset[] = arithmeticPresetRows.map((row) => ({
  key: row.key,
  label: row.label,
  hint: row.hint,
  apply: (params: ArithmeticParams): ArithmeticParams => ({
    ...params,
    difficulty: row.difficulty,
    ops: [...row.ops],
    perPage: row.perPage,
    blankMode: row.blankMode,
    structure: row.structure ?? "single",
    divRemainder: row.divRemainder ?? false,
  }),
}));

// ---------------------------------------------------------------------------
// 2. Content: problems from one seeded stream

export interface ArithmeticProblem {
  kind: "single" | "twoStep";
  a: number;
  b: number;
  op: ArithmeticOp;
  ans: number;
  blank: "result" | "left" | "right";
  remainder: number;
  op2?: ArithmeticOp;
  c?: number;
  paren?: boolean;
}

const int = Math.trunc;

export function applyOp(a: number, op: ArithmeticOp, b: number): number | null {
  switch (op) {
    case "+":
      return a + b;
    case "-":
      return a - b < 0 ? null : a - b;
    case "*":
      return a * b;
    case "/":
      return b === 0 || a % b !== 0 ? null : a / b;
  }
}

export function evalTwoStep(a: number, op: ArithmeticOp, b: number, op2: ArithmeticOp, c: number, paren: boolean): number | null {
  if (paren) {
    const r = applyOp(a, op, b);
    return r === null ? null : applyOp(r, op2, c);
  }
  const high = (o: ArithmeticOp) => o === "*" || o === "/";
  if (high(op2) && !high(op)) {
    const r = applyOp(b, op2, c);
    return r === null ? null : applyOp(a, op, r);
  }
  const r = applyOp(a, op, b);
  return r === null ? null : applyOp(r, op2, c);
}

export function makeSingleProblem(rng: Rng, max: number, ops: readonly ArithmeticOp[], blankMode: BlankMode, divRemainder: boolean): ArithmeticProblem {
  const op = ops[int(rng() * ops.length)]!;
  let a: number;
  let b: number;
  let ans: number;
  let remainder = 0;
  if (op === "+") {
    a = int(rng() * (max + 1));
    b = int(rng() * (max - a + 1));
    ans = a + b;
  } else if (op === "-") {
    a = int(rng() * (max + 1));
    b = int(rng() * (a + 1));
    ans = a - b;
  } else if (op === "*") {
    if (max <= 100) {
      const f = Math.min(9, max);
      a = 1 + int(rng() * f);
      b = 1 + int(rng() * f);
    } else {
      a = 2 + int(rng() * 98);
      b = 2 + int(rng() * 8);
    }
    ans = a * b;
  } else {
    const f = max <= 20 ? 5 : max <= 100 ? 9 : 12;
    const d = 2 + int(rng() * (f - 1));
    const q = max <= 20 ? 5 : max <= 100 ? 9 : Math.max(2, Math.floor(900 / d));
    const Q = 1 + int(rng() * q);
    remainder = divRemainder ? int(rng() * d) : 0;
    a = d * Q + remainder;
    b = d;
    ans = Q;
  }
  let blank: ArithmeticProblem["blank"] = "result";
  if (blankMode === "mixed" && remainder === 0) {
    const u = rng();
    blank = u < 0.5 ? "result" : u < 0.75 ? "right" : "left";
  }
  return { kind: "single", a, b, op, ans, blank, remainder };
}

export function makeTwoStepProblem(rng: Rng, max: number, ops: readonly ArithmeticOp[]): ArithmeticProblem {
  let usable = ops.filter((o) => o !== "/");
  if (usable.length === 0) usable = ["+", "-"];
  const r = max >= 1000 ? 50 : max >= 100 ? 30 : 15;
  const n = usable.length;
  for (let attempt = 0; attempt < 300; attempt++) {
    const op = usable[int(rng() * n)]!;
    const op2 = usable[int(rng() * n)]!;
    const paren = rng() < 0.5;
    const A = op === "*" ? 9 : r;
    const B = op === "*" || op2 === "*" ? 9 : r;
    const C = op2 === "*" ? 9 : r;
    const a = 1 + int(rng() * A);
    const b = 1 + int(rng() * B);
    const c = 1 + int(rng() * C);
    const value = evalTwoStep(a, op, b, op2, c, paren);
    if (value !== null) return { kind: "twoStep", a, op, b, ans: value, blank: "result", remainder: 0, op2, c, paren };
  }
  return { kind: "twoStep", a: 1, op: "+", b: 1, ans: 3, blank: "result", remainder: 0, op2: "+", c: 1, paren: false };
}

/** The problems of the whole document, one list per page; later pages follow earlier ones. */
export function buildArithmeticPages(raw: Partial<ArithmeticParams>): ArithmeticProblem[][] {
  const params = normalizeArithmeticParams(raw);
  const max = arithmeticDifficulties[params.difficulty].max;
  const ops: ArithmeticOp[] = params.ops.length > 0 ? params.ops : ["+"];
  const rng = mulberry32(seedOr1(params.seed));
  const pages: ArithmeticProblem[][] = [];
  for (let i = 0; i < params.pages; i++) {
    const page: ArithmeticProblem[] = [];
    for (let j = 0; j < params.perPage; j++) {
      page.push(
        params.structure === "twoStep"
          ? makeTwoStepProblem(rng, max, ops)
          : makeSingleProblem(rng, max, ops, params.blankMode, params.divRemainder),
      );
    }
    pages.push(page);
  }
  return pages;
}

export function dottedToday(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}.${pad(now.getMonth() + 1)}.${pad(now.getDate())}`;
}

/** The page counter of the math sheets, whose pages are rounds to clear. */
export function roundCounter(i: number, n: number, cjk: boolean): string {
  return cjk ? `第 ${i + 1} / ${n} 关` : `Round ${i + 1} / ${n}`;
}

export function arithmeticTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的口算闯关` : "口 算 闯 关";
  // Helvetica cannot draw a Chinese name: keep what it can, else the plain title.
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Math Quest` : "Math Quest";
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const badgeColors: readonly RgbFraction[] = [
  [0.93, 0.27, 0.3],
  [0.96, 0.55, 0.16],
  [0.92, 0.74, 0.04],
  [0.18, 0.66, 0.34],
  [0.1, 0.53, 0.78],
  [0.49, 0.27, 0.71],
];
export const opColors: Readonly<Record<ArithmeticOp, RgbFraction>> = {
  "+": [0.18, 0.66, 0.34],
  "-": [0.96, 0.55, 0.16],
  "*": [0.49, 0.27, 0.71],
  "/": [0.1, 0.53, 0.78],
};
const opText: Readonly<Record<ArithmeticOp, string>> = { "+": " + ", "-": " - ", "*": " × ", "/": " ÷ " };
const boxFill: RgbFraction = [0.93, 0.96, 1];
const boxBorder: RgbFraction = [0.31, 0.51, 0.88];
const answerDigits: RgbFraction = [0.86, 0.24, 0.24];
const numberInk: RgbFraction = [0.1, 0.1, 0.1];
const equalsInk: RgbFraction = [0.4, 0.4, 0.4];
const parenInk: RgbFraction = [0.3, 0.3, 0.34];
const checkInInk: RgbFraction = [0.45, 0.45, 0.5];

const GRID_TOP = 677;
const GRID_BOTTOM = 165;
const GRID_LEFT = 40;
const GRID_WIDTH = pageWidth - 80;
const BADGE_RADIUS = 9;
const TOKEN_START = 26;
const TOKEN_SIZE = 16;
const BOX = 22;
const BOX_ADVANCE = 24;
/** Room kept free before the next cell's badge. */
const CELL_RIGHT_PAD = 3;
const CHECKIN_BASELINE = 145;
const ENCOURAGEMENT_CJK = "认 真 算 一 算，全 对 了 给 自 己 一 个 ⭐";
const ENCOURAGEMENT_EN = "Try your best — earn a ⭐!";

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type CellItem =
  | { kind: "badge"; cx: number; cy: number; r: number; color: RgbFraction; label: string; labelX: number; labelY: number; labelSize: number; rect: Rect }
  | { kind: "text"; text: string; font: PDFFont; size: number; x: number; y: number; color: RgbFraction; rect: Rect }
  | { kind: "box"; rect: Rect; border: number; value: number; valueSize: number; valueX: number; valueY: number; valueRect: Rect };

export interface CellLayout {
  cell: Rect;
  items: CellItem[];
  /** Below 1 when the problem was shrunk to fit its cell. */
  scale: number;
}

type Token = { kind: "text"; text: string; font: PDFFont; color: RgbFraction } | { kind: "box"; value: number };

function problemTokens(p: ArithmeticProblem, fonts: DocFonts): Token[] {
  const num = (n: number): Token => ({ kind: "text", text: String(n), font: fonts.bold, color: numberInk });
  const op = (o: ArithmeticOp): Token => ({ kind: "text", text: opText[o], font: fonts.bold, color: opColors[o] });
  const eq: Token = { kind: "text", text: " = ", font: fonts.helvetica, color: equalsInk };
  const box = (value: number): Token => ({ kind: "box", value });
  const paren = (t: string): Token => ({ kind: "text", text: t, font: fonts.bold, color: parenInk });
  if (p.kind === "twoStep") {
    const inner = [num(p.a), op(p.op), num(p.b)];
    const head = p.paren ? [paren("("), ...inner, paren(")")] : inner;
    return [...head, op(p.op2!), num(p.c!), eq, box(p.ans)];
  }
  if (p.remainder > 0) {
    const mark: Token = fonts.cjk
      ? { kind: "text", text: " … ", font: fonts.cjk, color: equalsInk }
      : { kind: "text", text: " r ", font: fonts.helvetica, color: equalsInk };
    return [num(p.a), op(p.op), num(p.b), eq, box(p.ans), mark, box(p.remainder)];
  }
  return [
    p.blank === "left" ? box(p.a) : num(p.a),
    op(p.op),
    p.blank === "right" ? box(p.b) : num(p.b),
    eq,
    p.blank === "result" ? box(p.ans) : num(p.ans),
  ];
}

export function gridShape(count: number, structure: Structure, cols = structure === "twoStep" ? 2 : 4) {
  const rows = Math.max(1, Math.ceil(count / cols));
  return { cols, rows, rowHeight: (GRID_TOP - GRID_BOTTOM) / rows, colWidth: GRID_WIDTH / cols };
}

/** Answer digits stand at 70 % of the square box. */
const VALUE_SIZE = BOX * 0.7;
const VALUE_PAD = 2;

/**
 * One box width for the page: the square box, widened so that the longest value on the page fits at
 * full size (a child writes three digits into it, and the answer version prints them unshrunk).
 */
export function pageBoxWidth(problems: readonly ArithmeticProblem[], fonts: DocFonts): number {
  let widest = 0;
  for (const p of problems) {
    for (const t of problemTokens(p, fonts)) {
      if (t.kind === "box") widest = Math.max(widest, fonts.bold.widthOfTextAtSize(String(t.value), VALUE_SIZE));
    }
  }
  return Math.max(BOX, Math.ceil(widest + 2 * VALUE_PAD));
}

/** Width from the first token to the end of the last one drawn (a closing box's gap after it is not drawn). */
function naturalWidth(tokens: readonly Token[], boxWidth: number): number {
  const advance = tokens.reduce((w, t) => w + (t.kind === "box" ? boxWidth + BOX_ADVANCE - BOX : textWidth(t.font, t.text, TOKEN_SIZE)), 0);
  return tokens[tokens.length - 1]?.kind === "box" ? advance - (BOX_ADVANCE - BOX) : advance;
}

/** The most columns (4, then 3, then 2 for one-step sheets) in which every problem of the page fits at full size. */
export function pageColumns(problems: readonly ArithmeticProblem[], structure: Structure, fonts: DocFonts): number {
  const base = gridShape(problems.length, structure).cols;
  const boxWidth = pageBoxWidth(problems, fonts);
  const widest = Math.max(0, ...problems.map((p) => naturalWidth(problemTokens(p, fonts), boxWidth)));
  for (let cols = base; cols > 2; cols--) {
    if (widest <= GRID_WIDTH / cols - TOKEN_START - CELL_RIGHT_PAD) return cols;
  }
  return Math.min(base, 2);
}

/** Where every badge, text and box of a page's grid goes; a page of wide problems gets fewer columns. */
export function layoutArithmeticGrid(problems: readonly ArithmeticProblem[], structure: Structure, fonts: DocFonts): CellLayout[] {
  const { cols, rowHeight: h, colWidth: cw } = gridShape(problems.length, structure, pageColumns(problems, structure, fonts));
  const boxWidth = pageBoxWidth(problems, fonts);
  return problems.map((p, j) => {
    const row = Math.floor(j / cols);
    const col = j % cols;
    const x = GRID_LEFT + col * cw;
    const m = GRID_TOP - row * h - h / 2;
    const cell: Rect = { x, y: m - h / 2, width: cw, height: h };
    const items: CellItem[] = [];

    const label = String(j + 1);
    const labelSize = j + 1 < 10 ? 10 : j + 1 < 100 ? 9 : 8;
    const lw = fonts.bold.widthOfTextAtSize(label, labelSize);
    const cx = x + 11;
    const cy = m + 2;
    items.push({
      kind: "badge", cx, cy, r: BADGE_RADIUS, color: badgeColors[j % badgeColors.length]!, label,
      labelX: cx - lw / 2, labelY: cy - labelSize / 3, labelSize,
      rect: { x: cx - BADGE_RADIUS, y: cy - BADGE_RADIUS, width: 2 * BADGE_RADIUS, height: 2 * BADGE_RADIUS },
    });

    const tokens = problemTokens(p, fonts);
    const natural = naturalWidth(tokens, boxWidth);
    const room = cw - TOKEN_START - CELL_RIGHT_PAD;
    // Last resort only: two columns hold every problem the sheet makes.
    const scale = Math.min(1, room / natural);
    const size = TOKEN_SIZE * scale;
    const box = BOX * scale;
    const boxW = boxWidth * scale;
    const baseline = m - 4;
    let tx = x + TOKEN_START;
    for (const t of tokens) {
      if (t.kind === "text") {
        const w = textWidth(t.font, t.text, size);
        items.push({
          kind: "text", text: t.text, font: t.font, size, x: tx, y: baseline, color: t.color,
          rect: { x: tx, y: baseline - 0.22 * size, width: w, height: 0.95 * size },
        });
        tx += w;
      } else {
        const rect = { x: tx, y: baseline - 3 * scale, width: boxW, height: box };
        const valueSize = VALUE_SIZE * scale;
        const vw = fonts.bold.widthOfTextAtSize(String(t.value), valueSize);
        const valueY = rect.y + box * 0.18;
        items.push({
          kind: "box", rect, border: 1.2, value: t.value, valueSize,
          valueX: tx + (boxW - vw) / 2, valueY,
          valueRect: { x: tx + (boxW - vw) / 2, y: valueY - 0.21 * valueSize, width: vw, height: 0.93 * valueSize },
        });
        tx += boxW + (BOX_ADVANCE - BOX) * scale;
      }
    }
    return { cell, items, scale };
  });
}

function drawGrid(page: PDFPage, layout: readonly CellLayout[], withAnswer: boolean, fonts: DocFonts): void {
  for (const { items } of layout) {
    for (const it of items) {
      if (it.kind === "badge") {
        page.drawCircle({ x: it.cx, y: it.cy, size: it.r, color: color(it.color) });
        page.drawText(it.label, { x: it.labelX, y: it.labelY, size: it.labelSize, font: fonts.bold, color: color([1, 1, 1]) });
      } else if (it.kind === "text") {
        drawText(page, it.text, it.x, it.y, { font: it.font, size: it.size, color: it.color });
      } else {
        page.drawRectangle({ ...it.rect, color: color(boxFill), borderColor: color(boxBorder), borderWidth: it.border });
        if (withAnswer) {
          page.drawText(String(it.value), { x: it.valueX, y: it.valueY, size: it.valueSize, font: fonts.bold, color: color(answerDigits) });
        }
      }
    }
  }
}

function drawCheckIn(page: PDFPage, fonts: DocFonts, ink: RgbFraction): void {
  const font = fonts.cjk ?? fonts.helvetica;
  const text = fonts.cjk ? "完成打卡 →" : "Finished?";
  const size = 11;
  const w = textWidth(font, text, size);
  const x = (pageWidth - (w + 120)) / 2;
  drawText(page, text, x, CHECKIN_BASELINE, { font, size, color: checkInInk });
  for (let k = 0; k < 5; k++) {
    page.drawCircle({ x: x + w + 16 + k * 24, y: CHECKIN_BASELINE + 4, size: 8, borderColor: color(ink), borderWidth: 1.2 });
  }
}

export function arithmeticImageKeys(): string[] {
  return themeFrameKeys(arithmeticThemes);
}

export async function generateArithmeticPdf(raw: ArithmeticParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeArithmeticParams(raw);
  const sheet = await setupSheetDocument({
    tag: "arith",
    params: raw,
    options,
    logOptions: true,
    imageKeys: arithmeticImageKeys(),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[arith] embed_emoji_failed emoji=${key}`,
  });
  const { fonts } = sheet;
  const cjk = fonts.cjk !== null;
  const date = dottedToday();
  const difficulty = arithmeticDifficulties[params.difficulty];
  const pages = buildArithmeticPages(params);
  for (let i = 0; i < pages.length; i++) {
    const theme = pickByHash(themeHash(params.seed, i), arithmeticThemes);
    const page = await startWorksheetPage(sheet, theme, {
      titleCjk: arithmeticTitle(params.childName, true),
      titleEnglish: arithmeticTitle(params.childName, false),
      left: cjk ? `难度：${difficulty.cn}    ${date}` : `${difficulty.en}    ${date}`,
      right: roundCounter(i, pages.length, cjk),
      decorate: params.decorate,
    });
    drawGrid(page, layoutArithmeticGrid(pages[i]!, params.structure, fonts), params.withAnswer, fonts);
    drawCheckIn(page, fonts, themeInk(theme, 0.3));
    finishWorksheetPage(sheet, page, theme, cjk ? ENCOURAGEMENT_CJK : ENCOURAGEMENT_EN, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const arithmeticPdf: SheetBuilder<ArithmeticParams> = { code: "arithmetic", generatePdf: generateArithmeticPdf };
