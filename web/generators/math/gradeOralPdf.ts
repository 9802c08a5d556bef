// The grade-oral sheet's document: params, content and drawing. Its panel and record are in
// gradeOral.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFFont, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawText, finishSheetDocument, pageWidth, setupSheetDocument, type DocFonts } from "../../framework/document";
import { mulberry32, pickByHash, seedOr1, themeHash, type Rng } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { arithmeticThemes, badgeColors, dottedToday, roundCounter } from "./arithmeticPdf";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedInt } from "../../framework/storedParams";
import { startWorksheetPage, finishWorksheetPage, storedWorksheetFields, type PagedWorksheetFields } from "../../framework/worksheet";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type OralLevel = "basic" | "standard" | "advanced";
export type Grade = 1 | 2 | 3 | 4 | 5 | 6;

export interface GradeOralParams extends PagedWorksheetFields {
  grade: Grade;
  level: OralLevel;
}

export const gradeOralDefaults: GradeOralParams = {
  grade: 1,
  level: "standard",
  perPage: 20,
  pages: 4,
  withAnswer: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const gradeNames: Readonly<Record<Grade, string>> = {
  1: "一年级",
  2: "二年级",
  3: "三年级",
  4: "四年级",
  5: "五年级",
  6: "六年级",
};
export const oralLevelNames: Readonly<Record<OralLevel, string>> = { basic: "基础", standard: "标准", advanced: "提高" };

export const oralLevelHints: Readonly<Record<Grade, Readonly<Record<OralLevel, string>>>> = {
  1: { basic: "10 以内加减", standard: "20 以内加减（含进退位）", advanced: "100 以内：两位数加减一位数/整十数" },
  2: { basic: "表内乘除法（口诀）", standard: "表内乘除 + 100 以内加减", advanced: "有余数除法 + 乘加乘减" },
  3: { basic: "整十整百乘一位数、整百加减", standard: "多位数乘一位、万以内整百加减、除法", advanced: "两位数乘整十、有余数、混合" },
  4: { basic: "整十乘整十、几百几十除以一位数", standard: "整数四则 + 一位小数加减", advanced: "小数加减 + 乘除估算" },
  5: { basic: "一位小数乘除、同分母分数加减", standard: "小数乘除 + 简单异分母分数加减", advanced: "分数加减混合、小数乘除进阶" },
  6: { basic: "分数乘法", standard: "分数乘除 + 异分母加减", advanced: "分数四则混合" },
};

export const oralPerPageRange = [12, 28] as const;
export const oralPerPageStep = 2;
export const oralPagesRange = [1, 20] as const;
export const levels: readonly OralLevel[] = ["basic", "standard", "advanced"];
export const grades: readonly Grade[] = [1, 2, 3, 4, 5, 6];

/** Stored params brought into the panel's ranges (perPage onto the slider's even steps). */
export function normalizeGradeOralParams(raw: Partial<GradeOralParams> | null | undefined): GradeOralParams {
  const p = { ...gradeOralDefaults, ...(raw ?? {}) };
  const [lo, hi] = oralPerPageRange;
  const perPage = storedInt(p.perPage, lo, hi, gradeOralDefaults.perPage);
  return {
    ...p,
    grade: grades.includes(p.grade as Grade) ? p.grade : gradeOralDefaults.grade,
    level: levels.includes(p.level as OralLevel) ? p.level : gradeOralDefaults.level,
    perPage: Math.min(hi, lo + oralPerPageStep * Math.round((perPage - lo) / oralPerPageStep)),
    pages: storedInt(p.pages, oralPagesRange[0], oralPagesRange[1], gradeOralDefaults.pages),
    ...storedWorksheetFields(p),
  };
}

const byTitle = (title: string) => arithmeticThemes.find((t) => t.title === title)!;
export const oralThemes: readonly PageTheme[] = [
  byTitle("勇者闯关"),
  byTitle("小小天才"),
  byTitle("数字工坊"),
  byTitle("魔法学院"),
  byTitle("森林学堂"),
  byTitle("太空学校"),
  { title: "智慧学院", start: "light-bulb", end: "brain", startBg: [240, 225, 250], endBg: [225, 235, 245], ambient: ["glowing-star", "sparkles"] },
  byTitle("冬日图书馆"),
];

// ---------------------------------------------------------------------------
// 2. Content

export type OralValue = { t: "num"; v: number } | { t: "frac"; n: number; d: number };
export type OralOp = "+" | "-" | "×" | "÷";

export interface OralItem {
  a: OralValue;
  op: OralOp;
  b: OralValue;
  ans: OralValue;
  rem: number;
}

export function randRange(rng: Rng, min: number, max: number): number {
  return min + Math.trunc(rng() * (max - min + 1));
}

export function pickOne<T>(rng: Rng, list: readonly T[]): T {
  return list[Math.trunc(rng() * list.length)]!;
}

export function gcd(a: number, b: number): number {
  let x = Math.abs(a);
  let y = Math.abs(b);
  while (y !== 0) [x, y] = [y, x % y];
  return x === 0 ? 1 : x;
}

export function reducedFraction(n: number, d: number): OralValue {
  if (n === 0) return { t: "frac", n: 0, d: 1 };
  const g = gcd(n, d);
  return { t: "frac", n: n / g, d: d / g };
}

/** Halves round upwards, as Math.round does. */
export function round2(x: number): number {
  return Math.round(x * 100) / 100;
}

const N = (v: number): OralValue => ({ t: "num", v });
const F = (n: number, d: number): OralValue => ({ t: "frac", n, d });
const item = (a: OralValue, op: OralOp, b: OralValue, ans: OralValue, rem = 0): OralItem => ({ a, op, b, ans, rem });
const R = randRange;
const P = pickOne;

function addOrSub(x: number, y: number, add: boolean): OralItem {
  return add ? item(N(x), "+", N(y), N(x + y)) : item(N(Math.max(x, y)), "-", N(Math.min(x, y)), N(Math.max(x, y) - Math.min(x, y)));
}

export function makeOralGrade1(rng: Rng, level: OralLevel): OralItem {
  const u = rng();
  if (level !== "advanced") {
    const limit = level === "basic" ? 10 : 20;
    if (u < 0.5) {
      const x = R(rng, 0, limit);
      const y = R(rng, 0, limit - x);
      return item(N(x), "+", N(y), N(x + y));
    }
    const x = R(rng, 0, limit);
    const y = R(rng, 0, x);
    return item(N(x), "-", N(y), N(x - y));
  }
  const x = u < 0.5 ? R(rng, 11, 89) : R(rng, 20, 99);
  const p = R(rng, 1, 9);
  const q = R(rng, 1, 9);
  const y = P(rng, [p, 10 * q]);
  if (u < 0.5) return x + y > 99 ? makeOralGrade1(rng, level) : item(N(x), "+", N(y), N(x + y));
  return y > x ? makeOralGrade1(rng, level) : item(N(x), "-", N(y), N(x - y));
}

function tableProduct(rng: Rng): OralItem {
  const x = R(rng, 1, 9);
  const y = R(rng, 1, 9);
  return item(N(x), "×", N(y), N(x * y));
}

function exactQuotient(rng: Rng, qMin: number, qMax: number): OralItem {
  const d = R(rng, 2, 9);
  const q = R(rng, qMin, qMax);
  return item(N(d * q), "÷", N(d), N(q));
}

function remainderQuotient(rng: Rng, qMin: number, qMax: number): OralItem {
  const d = R(rng, 2, 9);
  const q = R(rng, qMin, qMax);
  const r = R(rng, 1, d - 1);
  return item(N(d * q + r), "÷", N(d), N(q), r);
}

export function makeOralGrade2(rng: Rng, level: OralLevel): OralItem {
  const u0 = rng();
  if (level === "basic") return u0 < 0.55 ? tableProduct(rng) : exactQuotient(rng, 1, 9);
  if (level === "standard") {
    if (u0 < 0.4) return tableProduct(rng);
    if (u0 < 0.7) return exactQuotient(rng, 1, 9);
    if (rng() < 0.5) {
      const x = R(rng, 10, 90);
      const y = R(rng, 1, 99 - x);
      return item(N(x), "+", N(y), N(x + y));
    }
    const x = R(rng, 10, 99);
    const y = R(rng, 1, x);
    return item(N(x), "-", N(y), N(x - y));
  }
  return u0 < 0.5 ? remainderQuotient(rng, 1, 9) : tableProduct(rng);
}

export function makeOralGrade3(rng: Rng, level: OralLevel): OralItem {
  const u0 = rng();
  if (level === "basic") {
    if (u0 < 0.5) {
      const p = R(rng, 1, 9);
      const q = R(rng, 1, 9);
      const x = P(rng, [10 * p, 100 * q]);
      const y = R(rng, 2, 9);
      return item(N(x), "×", N(y), N(x * y));
    }
    const s = 100 * R(rng, 1, 9);
    const t = 100 * R(rng, 1, 9);
    return addOrSub(s, t, rng() < 0.5);
  }
  if (level === "standard") {
    if (u0 < 0.35) {
      const x = R(rng, 11, 33);
      const y = R(rng, 2, 3);
      return item(N(x), "×", N(y), N(x * y));
    }
    if (u0 < 0.65) return exactQuotient(rng, 10, 90);
    const s = 100 * R(rng, 1, 90);
    const t = 100 * R(rng, 1, 90);
    const u = rng();
    return addOrSub(s, t, u < 0.5 && s + t <= 9900);
  }
  if (u0 < 0.5) {
    const x = R(rng, 11, 49);
    const y = 10 * R(rng, 1, 9);
    return item(N(x), "×", N(y), N(x * y));
  }
  return remainderQuotient(rng, 10, 50);
}

function tensProduct(rng: Rng): OralItem {
  const x = 10 * R(rng, 1, 9);
  const y = 10 * R(rng, 1, 9);
  return item(N(x), "×", N(y), N(x * y));
}

function decimalAddOrSub(s: number, t: number, add: boolean): OralItem {
  if (add) return item(N(s), "+", N(t), N(round2(s + t)));
  const hi = Math.max(s, t);
  const lo = Math.min(s, t);
  return item(N(hi), "-", N(lo), N(round2(hi - lo)));
}

export function makeOralGrade4(rng: Rng, level: OralLevel): OralItem {
  const u0 = rng();
  if (level === "basic") return u0 < 0.5 ? tensProduct(rng) : exactQuotient(rng, 10, 90);
  if (level === "standard") {
    if (u0 < 0.5) {
      const s = round2(R(rng, 1, 90) / 10);
      const t = round2(R(rng, 1, 90) / 10);
      return decimalAddOrSub(s, t, rng() < 0.5);
    }
    const x = 10 * R(rng, 1, 9);
    const y = R(rng, 2, 9);
    return item(N(x), "×", N(y), N(x * y));
  }
  if (u0 < 0.5) {
    const s = round2(R(rng, 1, 99) / 10);
    const t = round2(R(rng, 1, 99) / 10);
    return decimalAddOrSub(s, t, rng() < 0.5);
  }
  return tensProduct(rng);
}

function fractionDifference(s: number, t: number, d: number): OralItem {
  const hi = Math.max(s, t);
  const lo = Math.min(s, t);
  return item(F(hi, d), "-", F(lo, d), reducedFraction(hi - lo, d));
}

export function makeOralGrade5(rng: Rng, level: OralLevel): OralItem {
  const u0 = rng();
  if (level === "basic") {
    if (u0 < 0.5) {
      if (rng() < 0.5) {
        const x = round2(R(rng, 1, 9) / 10);
        const y = round2(R(rng, 1, 9) / 10);
        return item(N(x), "×", N(y), N(round2(x * y)));
      }
      const x = round2(R(rng, 2, 9) / 10);
      const k = R(rng, 2, 9);
      return item(N(round2(x * k)), "÷", N(x), N(k));
    }
    const d = R(rng, 3, 9);
    const s = R(rng, 1, d - 1);
    const t = R(rng, 1, d - 1);
    if (rng() < 0.5 && s + t < d) return item(F(s, d), "+", F(t, d), reducedFraction(s + t, d));
    return fractionDifference(s, t, d);
  }
  if (level === "standard") {
    if (u0 < 0.5) {
      const x = round2(R(rng, 1, 19) / 10);
      const k = R(rng, 2, 9);
      if (rng() < 0.5) return item(N(x), "×", N(k), N(round2(x * k)));
      return item(N(round2(x * k)), "÷", N(k), N(x));
    }
    const d1 = P(rng, [2, 3, 4]);
    const d2 = d1 * P(rng, [2, 3]);
    const s = R(rng, 1, d1 - 1);
    const t = R(rng, 1, d2 - 1);
    const sum = (s * d2) / d1 + t;
    if (sum < d2) return item(F(s, d1), "+", F(t, d2), reducedFraction(sum, d2));
    return makeOralGrade5(rng, level);
  }
  if (u0 < 0.5) {
    const d = P(rng, [4, 6, 8, 9]);
    const s = R(rng, 1, d - 1);
    const t = R(rng, 1, d - 1);
    return fractionDifference(s, t, d);
  }
  const x = round2(R(rng, 11, 99) / 10);
  const y = round2(R(rng, 2, 9) / 10);
  return item(N(x), "×", N(y), N(round2(x * y)));
}

function fractionPair(rng: Rng, maxDen: number, densFirst: boolean) {
  if (densFirst) {
    const d1 = R(rng, 2, maxDen);
    const d2 = R(rng, 2, maxDen);
    const p1 = R(rng, 1, d1 - 1);
    const p2 = R(rng, 1, d2 - 1);
    return { d1, p1, d2, p2 };
  }
  const d1 = R(rng, 2, maxDen);
  const p1 = R(rng, 1, d1 - 1);
  const d2 = R(rng, 2, maxDen);
  const p2 = R(rng, 1, d2 - 1);
  return { d1, p1, d2, p2 };
}

function fractionProduct(rng: Rng): OralItem {
  const { d1, p1, d2, p2 } = fractionPair(rng, 9, false);
  return item(F(p1, d1), "×", F(p2, d2), reducedFraction(p1 * p2, d1 * d2));
}

function fractionQuotient(rng: Rng): OralItem {
  for (let attempt = 0; attempt < 50; attempt++) {
    const { d1, p1, d2, p2 } = fractionPair(rng, 9, false);
    const ans = reducedFraction(p1 * d2, d1 * p2);
    // Keep quotients small: at most three times their denominator.
    if (ans.t === "frac" && ans.n <= 3 * ans.d) return item(F(p1, d1), "÷", F(p2, d2), ans);
  }
  return fractionProduct(rng);
}

function fractionSumOrDifference(rng: Rng): OralItem {
  const { d1, p1, d2, p2 } = fractionPair(rng, 6, true);
  const D = d1 * d2;
  const g = p1 * d2;
  const h = p2 * d1;
  if (rng() < 0.5 && g + h <= D) return item(F(p1, d1), "+", F(p2, d2), reducedFraction(g + h, D));
  return g >= h
    ? item(F(p1, d1), "-", F(p2, d2), reducedFraction(g - h, D))
    : item(F(p2, d2), "-", F(p1, d1), reducedFraction(h - g, D));
}

export function makeOralGrade6(rng: Rng, level: OralLevel): OralItem {
  const u0 = rng();
  if (level === "basic") return fractionProduct(rng);
  const [productBelow, quotientBelow] = level === "standard" ? [0.45, 0.75] : [0.3, 0.6];
  if (u0 < productBelow) return fractionProduct(rng);
  if (u0 < quotientBelow) return fractionQuotient(rng);
  return fractionSumOrDifference(rng);
}

export const oralGradeMakers: Readonly<Record<Grade, (rng: Rng, level: OralLevel) => OralItem>> = {
  1: makeOralGrade1,
  2: makeOralGrade2,
  3: makeOralGrade3,
  4: makeOralGrade4,
  5: makeOralGrade5,
  6: makeOralGrade6,
};

/** Every page's items from one stream, so more pages keep the earlier ones. */
export function buildOralPages(raw: Partial<GradeOralParams>): OralItem[][] {
  const params = normalizeGradeOralParams(raw);
  const rng = mulberry32(seedOr1(params.seed));
  const make = oralGradeMakers[params.grade];
  const pages: OralItem[][] = [];
  for (let i = 0; i < params.pages; i++) {
    const page: OralItem[] = [];
    for (let j = 0; j < params.perPage; j++) page.push(make(rng, params.level));
    pages.push(page);
  }
  return pages;
}

export function gradeOralTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的口算练习` : "口 算 练 习";
  return "Oral Math";
}

export function gradeOralSubtitle(grade: Grade, level: OralLevel, date: string, cjk: boolean): string {
  return cjk ? `${gradeNames[grade]} · ${oralLevelNames[level]}    ${date}` : `G${grade} · ${level}    ${date}`;
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const oralOpColors: Readonly<Record<OralOp, RgbFraction>> = {
  "+": [0.18, 0.66, 0.34],
  "-": [0.96, 0.55, 0.16],
  "×": [0.49, 0.27, 0.71],
  "÷": [0.1, 0.53, 0.78],
};
const itemInk: RgbFraction = [0.1, 0.1, 0.1];
const equalsInk: RgbFraction = [0.4, 0.4, 0.4];
const answerRed: RgbFraction = [0.86, 0.24, 0.24];
const lineInk: RgbFraction = [0.55, 0.58, 0.62];

const GRID_TOP = 674;
const GRID_BOTTOM = 150;
const GRID_LEFT = 44;
const BADGE_RADIUS = 8;
const ITEM_START = 22;
const ITEM_SIZE = 15;
const GAP = 4;
const ANSWER_LINE = 30;
/** Room kept free before the next cell's badge. */
const CELL_RIGHT_PAD = 4;
const FRACTION_SCALE = 0.82;
const FOOTER_CJK = "认 真 算 一 算，全 对 给 自 己 一 个 ⭐";
const FOOTER_EN = "Try your best!";

export function oralValueText(v: number): string {
  return String(v);
}

export function oralValueWidth(value: OralValue, font: PDFFont, size: number): number {
  if (value.t === "num") return font.widthOfTextAtSize(oralValueText(value.v), size);
  const s = size * FRACTION_SCALE;
  return Math.max(font.widthOfTextAtSize(String(value.n), s), font.widthOfTextAtSize(String(value.d), s)) + 2;
}

/** Draws a number or a stacked fraction in Helvetica-Bold; returns its width. */
export function drawOralValue(page: PDFPage, value: OralValue, x: number, y: number, size: number, ink: RgbFraction, font: PDFFont): number {
  if (value.t === "num") {
    const text = oralValueText(value.v);
    page.drawText(text, { x, y, size, font, color: color(ink) });
    return font.widthOfTextAtSize(text, size);
  }
  const s = size * FRACTION_SCALE;
  const num = String(value.n);
  const den = String(value.d);
  const nw = font.widthOfTextAtSize(num, s);
  const dw = font.widthOfTextAtSize(den, s);
  const W = Math.max(nw, dw) + 2;
  const bar = y + size * 0.3;
  page.drawLine({ start: { x, y: bar }, end: { x: x + W, y: bar }, thickness: 1, color: color(ink), lineCap: LineCapStyle.Round });
  page.drawText(num, { x: x + (W - nw) / 2, y: bar + 2, size: s, font, color: color(ink) });
  page.drawText(den, { x: x + (W - dw) / 2, y: bar - (s + 1), size: s, font, color: color(ink) });
  return W;
}

/** Grades with wide items (four-digit sums in grade 3, fractions from grade 5) get three columns. */
export function oralGridShape(count: number, grade: Grade) {
  const cols = grade >= 5 || grade === 3 ? 3 : 4;
  const rows = Math.max(1, Math.ceil(count / cols));
  return { cols, rows, rowHeight: (GRID_TOP - GRID_BOTTOM) / rows, colWidth: (pageWidth - 80) / cols };
}

function answerText(it: OralItem, cjk: boolean): string | null {
  if (it.rem > 0 && it.ans.t === "num") return cjk ? `${oralValueText(it.ans.v)}…${it.rem}` : `${oralValueText(it.ans.v)} r ${it.rem}`;
  return null;
}

/** The item's width at a size, counting the wider of the answer line and the written answer. */
export function oralItemWidth(it: OralItem, fonts: DocFonts, size: number): number {
  const { bold, helvetica } = fonts;
  const remText = answerText(it, fonts.cjk !== null);
  const answer = remText !== null ? textWidth(bold, remText, size) : oralValueWidth(it.ans, bold, size);
  return (
    oralValueWidth(it.a, bold, size) + GAP +
    bold.widthOfTextAtSize(it.op, size) + GAP +
    oralValueWidth(it.b, bold, size) + GAP +
    helvetica.widthOfTextAtSize("=", size) + GAP +
    Math.max(ANSWER_LINE * (size / ITEM_SIZE), answer)
  );
}

/** 15 pt unless the item would run into the next cell; then as large as fits. */
export function oralItemSize(it: OralItem, fonts: DocFonts, colWidth: number): number {
  const room = colWidth - ITEM_START - CELL_RIGHT_PAD;
  let size = ITEM_SIZE;
  while (size > 6 && oralItemWidth(it, fonts, size) > room) size *= 0.97;
  return size;
}

function drawOralItem(page: PDFPage, fonts: DocFonts, it: OralItem, j: number, x: number, m: number, colWidth: number, withAnswer: boolean): void {
  const { bold, helvetica } = fonts;
  const label = String(j + 1);
  const labelSize = j + 1 < 10 ? 10 : 9;
  const cx = x + 8;
  const cy = m + 4;
  page.drawCircle({ x: cx, y: cy, size: BADGE_RADIUS, color: color(badgeColors[j % badgeColors.length]!) });
  page.drawText(label, { x: cx - bold.widthOfTextAtSize(label, labelSize) / 2, y: cy - labelSize / 3, size: labelSize, font: bold, color: color([1, 1, 1]) });

  const size = oralItemSize(it, fonts, colWidth);
  const gap = GAP * (size / ITEM_SIZE);
  let tx = x + ITEM_START;
  tx += drawOralValue(page, it.a, tx, m, size, itemInk, bold) + gap;
  page.drawText(it.op, { x: tx, y: m, size, font: bold, color: color(oralOpColors[it.op]) });
  tx += bold.widthOfTextAtSize(it.op, size) + gap;
  tx += drawOralValue(page, it.b, tx, m, size, itemInk, bold) + gap;
  page.drawText("=", { x: tx, y: m, size, font: helvetica, color: color(equalsInk) });
  tx += helvetica.widthOfTextAtSize("=", size) + gap;
  if (!withAnswer) {
    page.drawLine({
      start: { x: tx, y: m - 2 },
      end: { x: tx + ANSWER_LINE * (size / ITEM_SIZE), y: m - 2 },
      thickness: 1,
      color: color(lineInk),
      lineCap: LineCapStyle.Round,
    });
    return;
  }
  const remText = answerText(it, fonts.cjk !== null);
  // Helvetica-Bold has the ellipsis: quotient, ellipsis and remainder in the answers' one font.
  if (remText !== null) drawText(page, remText, tx, m, { font: bold, size, color: answerRed });
  else drawOralValue(page, it.ans, tx, m, size, answerRed, bold);
}

export function oralImageKeys(): string[] {
  return themeFrameKeys(oralThemes);
}

export async function generateGradeOralPdf(raw: GradeOralParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeGradeOralParams(raw);
  const sheet = await setupSheetDocument({ tag: "oral", params: raw, options, imageKeys: oralImageKeys() });
  const { fonts } = sheet;
  const cjk = fonts.cjk !== null;
  const date = dottedToday();
  const pages = buildOralPages(params);
  for (let i = 0; i < pages.length; i++) {
    const theme = pickByHash(themeHash(params.seed, i), oralThemes);
    // This sheet's subtitle has neither ambient pictures nor a rule.
    const page = await startWorksheetPage(sheet, theme, {
      titleCjk: gradeOralTitle(params.childName, true),
      titleEnglish: gradeOralTitle(params.childName, false),
      left: gradeOralSubtitle(params.grade, params.level, date, cjk),
      right: cjk ? roundCounter(i, pages.length, true) : `${i + 1}/${pages.length}`,
      decorate: params.decorate,
      plainSubtitle: true,
    });
    const items = pages[i]!;
    const { cols, rowHeight: h, colWidth } = oralGridShape(items.length, params.grade);
    items.forEach((it, j) => {
      const x = GRID_LEFT + (j % cols) * colWidth;
      const m = GRID_TOP - Math.floor(j / cols) * h - h / 2;
      drawOralItem(page, fonts, it, j, x, m, colWidth, params.withAnswer);
    });
    finishWorksheetPage(sheet, page, theme, cjk ? FOOTER_CJK : FOOTER_EN, "Mirelo");
  }
  return finishSheetDocument(sheet, options);
}

export const gradeOralPdf: SheetBuilder<GradeOralParams> = { code: "grade-oral", generatePdf: generateGradeOralPdf };
