// The word-sum-diff sheet's document: params, content and drawing. Its panel and record are in
// wordSumDiff.tsx, so the document worker loads this without the page's UI.
import type { PDFFont, PDFPage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import { color, drawRule, drawText, finishSheetDocument, setupSheetDocument, themeInk, type DocFonts } from "../../framework/document";
import { mulberry32, pageSeed, pickByHash, seedOr1, shuffle, themeHash, type Rng } from "../../framework/random";
import { textWidth, toPrintableAscii } from "../../framework/text";
import { wrapByChars } from "../../framework/wrapText";
import { badgeColors, dottedToday, roundCounter } from "./arithmeticPdf";
import { sumDiffDifficulties, sumDiffScenarios, sumDiffThemes, type SumDiffDifficulty, type SumDiffScenario } from "./wordSumDiffData";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedInt } from "../../framework/storedParams";
import { startWorksheetPage, finishWorksheetPage, storedWorksheetFields, type PagedWorksheetFields } from "../../framework/worksheet";

export { sumDiffDifficulties, sumDiffScenarios, sumDiffThemes, wrapByChars };
export type { SumDiffDifficulty, SumDiffScenario };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface WordSumDiffParams extends PagedWorksheetFields {
  difficulty: SumDiffDifficulty;
}

export const wordSumDiffDefaults: WordSumDiffParams = {
  difficulty: "medium",
  perPage: 5,
  pages: 3,
  withAnswer: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const sumDiffPerPageRange = [3, 8] as const;
export const sumDiffPagesRange = [1, 20] as const;
export const sumDiffChildNameMax = 12;

/** Stored params may hold what the panel never offers; bring them into its ranges. */
export function normalizeWordSumDiffParams(raw: Partial<WordSumDiffParams> | null | undefined): WordSumDiffParams {
  const p = { ...wordSumDiffDefaults, ...(raw ?? {}) };
  return {
    ...p,
    difficulty: Object.prototype.hasOwnProperty.call(sumDiffDifficulties, p.difficulty as string)
      ? p.difficulty
      : wordSumDiffDefaults.difficulty,
    perPage: storedInt(p.perPage, sumDiffPerPageRange[0], sumDiffPerPageRange[1], wordSumDiffDefaults.perPage),
    pages: storedInt(p.pages, sumDiffPagesRange[0], sumDiffPagesRange[1], wordSumDiffDefaults.pages),
    ...storedWorksheetFields(p, sumDiffChildNameMax),
  };
}

// ---------------------------------------------------------------------------
// 2. Content: numbers from one stream, scenario order from each page's own stream

export interface SumDiffNumbers {
  sc: number;
  small: number;
  diff: number;
  big: number;
  sum: number;
  /** Owner `a` has the larger amount. */
  aIsMore: boolean;
}

export interface SumDiffTexts {
  question: string;
  moreName: string;
  lessName: string;
  aName: string;
  bName: string;
  aVal: number;
  bVal: number;
  unitItem: string;
  stepLess: string;
  stepMore: string;
}

const int = Math.trunc;

export function makeSumDiffNumbers(rng: Rng, max: number, sc: number): SumDiffNumbers {
  const bound = Math.max(2, Math.floor(max / 3));
  let small = 1;
  let diff = 1;
  for (let attempt = 0; attempt < 200; attempt++) {
    const s = 1 + int(rng() * bound);
    const d = 1 + int(rng() * bound);
    if (2 * s + d <= max) {
      small = s;
      diff = d;
      break;
    }
  }
  const big = small + diff;
  return { sc, small, diff, big, sum: big + small, aIsMore: rng() < 0.5 };
}

export function sumDiffTexts(n: SumDiffNumbers, chinese: boolean): SumDiffTexts {
  const row = sumDiffScenarios[n.sc]!;
  const [a, b] = chinese ? [row.a, row.b] : [row.enA, row.enB];
  const [more, less] = n.aIsMore ? [a, b] : [b, a];
  const names = { moreName: more, lessName: less, aName: a, bName: b, aVal: n.aIsMore ? n.big : n.small, bVal: n.aIsMore ? n.small : n.big };
  if (chinese) {
    const { unit, item } = row;
    return {
      question: `${a}和${b}一共有 ${n.sum} ${unit}${item}，${more}比${less}多 ${n.diff} ${unit}，${a}和${b}各有多少${unit}${item}？`,
      ...names,
      unitItem: unit + item,
      stepLess: `少的（${less}）：(${n.sum} − ${n.diff}) ÷ 2 = ${n.small}（${unit}）`,
      stepMore: `多的（${more}）：${n.small} + ${n.diff} = ${n.big}（${unit}）`,
    };
  }
  return {
    question: `${a} and ${b} have ${n.sum} ${row.enItem} in total. ${more} has ${n.diff} more than ${less}. How many does each have?`,
    ...names,
    unitItem: row.enItem,
    stepLess: `Fewer (${less}): (${n.sum} - ${n.diff}) / 2 = ${n.small}`,
    stepMore: `More (${more}): ${n.small} + ${n.diff} = ${n.big}`,
  };
}

export function shuffledIndices(n: number, rng: Rng): number[] {
  return shuffle(Array.from({ length: n }, (_, i) => i), rng);
}

/** The problems of the whole document, one list per page. */
export function buildSumDiffPages(raw: Partial<WordSumDiffParams>): SumDiffNumbers[][] {
  const params = normalizeWordSumDiffParams(raw);
  const max = sumDiffDifficulties[params.difficulty].max;
  const rng = mulberry32(seedOr1(params.seed));
  const pages: SumDiffNumbers[][] = [];
  for (let r = 0; r < params.pages; r++) {
    const order = shuffledIndices(sumDiffScenarios.length, mulberry32(pageSeed(params.seed, r)));
    const page: SumDiffNumbers[] = [];
    for (let c = 0; c < params.perPage; c++) {
      page.push(makeSumDiffNumbers(rng, max, order[c % order.length]!));
    }
    pages.push(page);
  }
  return pages;
}

export function wordSumDiffTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的和差问题` : "和 差 问 题";
  // Helvetica cannot draw a Chinese name: keep what it can, else the plain title.
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Sum & Difference` : "Sum & Difference";
}

/** "≤" is outside Helvetica's encoding; the fallback spells it out. */
export function sumDiffDifficultyEnglish(difficulty: SumDiffDifficulty): string {
  return sumDiffDifficulties[difficulty].en.replace(/≤/g, "<=");
}

// ---------------------------------------------------------------------------
// 3. Drawing

const BLOCKS_TOP = 674;
const BLOCKS_BOTTOM = 125;
const BADGE_X = 50;
const BADGE_DROP = 11;
const BADGE_RADIUS = 9;
const BADGE_LABEL_SIZE = 10;
const QUESTION_X = 72;
const QUESTION_WIDTH = 595 - 72 - 48;
const QUESTION_SIZE = 14;
const QUESTION_DROP = 16;
const LINE_STEP = 19;
/** 1.2 lines of the question's 14 pt, for pages that are full at the usual spacing. */
const TIGHT_LINE_STEP = 17;
const ANSWER_GAP = 2;
const ANSWER_X = 80;
const ANSWER_SIZE = 13;
const ANSWER_RULE = 70;
const ANSWER_RULE_DROP = 2;
const ANSWER_VALUE_RISE = 1;
const UNIT_GAP = 4;
const STEP_SIZE = 11;
const STEP_FIRST_DROP = 40;
const STEP_SECOND_DROP = 59;
/** Where the steps go when there is no room under the answer lines. */
const STEPS_BESIDE_X = 300;
const FOOTER_CJK = "想 一 想：先 求 多 的，还 是 少 的？";
const FOOTER_EN = "Think: find the smaller one first!";

const questionInk: RgbFraction = [0.13, 0.13, 0.16];
const labelInk: RgbFraction = [0.3, 0.3, 0.34];
const ruleInk: RgbFraction = [0.55, 0.58, 0.62];
const answerRed: RgbFraction = [0.86, 0.24, 0.24];

// Ink reach of a line of text around its baseline, as a share of the size.
const INK_ABOVE = 0.9;
const INK_BELOW = 0.25;

export interface PlacedText {
  text: string;
  font: PDFFont;
  size: number;
  x: number;
  y: number;
  width: number;
}

export interface AnswerLineLayout {
  label: PlacedText;
  rule: { x1: number; x2: number; y: number; thickness: number };
  value: PlacedText;
  unit: PlacedText;
}

export interface SumDiffBlockLayout {
  numbers: SumDiffNumbers;
  texts: SumDiffTexts;
  /** The block's top and bottom edge. */
  top: number;
  bottom: number;
  badge: { cx: number; cy: number; r: number; color: RgbFraction; label: PlacedText };
  question: PlacedText[];
  answers: [AnswerLineLayout, AnswerLineLayout];
  /** Filled only in the answer version. */
  steps: PlacedText[];
}

export interface SumDiffPageLayout {
  blockHeight: number;
  /** Below 1 when the blocks were shrunk to keep them apart. */
  scale: number;
  stepsBeside: boolean;
  blocks: SumDiffBlockLayout[];
}

function placed(text: string, font: PDFFont, size: number, x: number, y: number): PlacedText {
  return { text, font, size, x, y, width: textWidth(font, text, size) };
}

/** How far below the block top the ink reaches at full size. */
function blockDepth(lines: number, withStepsBelow: boolean, step = LINE_STEP, gap = ANSWER_GAP): number {
  const answerBase = QUESTION_DROP + step * lines + gap;
  if (withStepsBelow) return answerBase + STEP_SECOND_DROP + INK_BELOW * STEP_SIZE;
  return answerBase + step + Math.max(INK_BELOW * ANSWER_SIZE, ANSWER_RULE_DROP + 0.5);
}

/**
 * Where everything of a page goes. Blocks stand at the fixed heights; when a block's
 * lines would reach into the next block they are shrunk, and answer steps that have no
 * room under the answer lines stand beside them instead.
 */
export function layoutSumDiffPage(problems: readonly SumDiffNumbers[], withAnswer: boolean, fonts: DocFonts): SumDiffPageLayout {
  const font = fonts.cjk ?? fonts.helvetica;
  const chinese = fonts.cjk !== null;
  const H = (BLOCKS_TOP - BLOCKS_BOTTOM) / Math.max(1, problems.length);
  const prepared = problems.map((numbers) => {
    const texts = sumDiffTexts(numbers, chinese);
    return { numbers, texts, lines: wrapByChars(texts.question, font, QUESTION_SIZE, QUESTION_WIDTH) };
  });
  const maxLines = Math.max(1, ...prepared.map((p) => p.lines.length));
  // The next block's ink starts at its badge, BADGE_DROP − BADGE_RADIUS under its top.
  const headroom = BADGE_DROP - BADGE_RADIUS;
  // A full page first gives up line spacing (down to 1.2 lines), and only then type size.
  const tight = blockDepth(maxLines, false) - headroom > H;
  const step = tight ? TIGHT_LINE_STEP : LINE_STEP;
  const gap = tight ? 0 : ANSWER_GAP;
  const scale = Math.min(1, H / (blockDepth(maxLines, false, step, gap) - headroom));
  const stepsBeside = withAnswer && (tight || blockDepth(maxLines, true) - headroom > H);
  const blocks = prepared.map(({ numbers, texts, lines }, k): SumDiffBlockLayout => {
    const q = BLOCKS_TOP - k * H;
    const s = scale;
    const labelText = String(k + 1);
    const labelSize = BADGE_LABEL_SIZE * s;
    const cy = q - BADGE_DROP * s;
    const lw = textWidth(fonts.bold, labelText, labelSize);
    const question = lines.map((line, i) => placed(line, font, QUESTION_SIZE * s, QUESTION_X, q - (QUESTION_DROP + step * i) * s));
    const y = q - (QUESTION_DROP + step * lines.length + gap) * s;
    const answerLine = (name: string, value: number, baseline: number): AnswerLineLayout => {
      const label = placed(chinese ? `${name}：` : `${name}: `, font, ANSWER_SIZE * s, ANSWER_X, baseline);
      const x1 = ANSWER_X + label.width;
      const x2 = x1 + ANSWER_RULE * s;
      const valueText = String(value);
      const vw = textWidth(fonts.bold, valueText, ANSWER_SIZE * s);
      return {
        label,
        rule: { x1, x2, y: baseline - ANSWER_RULE_DROP * s, thickness: s },
        value: placed(valueText, fonts.bold, ANSWER_SIZE * s, (x1 + x2) / 2 - vw / 2, baseline + ANSWER_VALUE_RISE * s),
        unit: placed(` ${texts.unitItem}`, font, ANSWER_SIZE * s, x2 + UNIT_GAP * s, baseline),
      };
    };
    const answers: [AnswerLineLayout, AnswerLineLayout] = [
      answerLine(texts.aName, texts.aVal, y),
      answerLine(texts.bName, texts.bVal, y - step * s),
    ];
    let steps: PlacedText[] = [];
    if (withAnswer) {
      steps = stepsBeside
        ? [
            placed(texts.stepLess, font, STEP_SIZE * s, STEPS_BESIDE_X, y),
            placed(texts.stepMore, font, STEP_SIZE * s, STEPS_BESIDE_X, y - step * s),
          ]
        : [
            placed(texts.stepLess, font, STEP_SIZE, ANSWER_X, y - STEP_FIRST_DROP),
            placed(texts.stepMore, font, STEP_SIZE, ANSWER_X, y - STEP_SECOND_DROP),
          ];
    }
    return {
      numbers,
      texts,
      top: q,
      bottom: q - H,
      badge: {
        cx: BADGE_X,
        cy,
        r: BADGE_RADIUS * s,
        color: badgeColors[k % badgeColors.length]!,
        label: { text: labelText, font: fonts.bold, size: labelSize, x: BADGE_X - lw / 2, y: cy - labelSize / 3, width: lw },
      },
      question,
      answers,
      steps,
    };
  });
  return { blockHeight: H, scale, stepsBeside, blocks };
}

/** The box a text's ink takes, for overlap checks. */
export function inkBox(t: PlacedText) {
  return { x: t.x, y: t.y - INK_BELOW * t.size, width: t.width, height: (INK_ABOVE + INK_BELOW) * t.size };
}

function drawBlocks(page: PDFPage, layout: SumDiffPageLayout, withAnswer: boolean, stepInk: RgbFraction): void {
  const put = (t: PlacedText, ink: RgbFraction) => drawText(page, t.text, t.x, t.y, { font: t.font, size: t.size, color: ink });
  for (const block of layout.blocks) {
    const { badge } = block;
    page.drawCircle({ x: badge.cx, y: badge.cy, size: badge.r, color: color(badge.color) });
    put(badge.label, [1, 1, 1]);
    for (const line of block.question) put(line, questionInk);
    for (const a of block.answers) {
      put(a.label, labelInk);
      drawRule(page, a.rule.x1, a.rule.x2, a.rule.y, a.rule.thickness, ruleInk);
      if (withAnswer) put(a.value, answerRed);
      put(a.unit, labelInk);
    }
    for (const step of block.steps) put(step, stepInk);
  }
}

export function sumDiffImageKeys(): string[] {
  return themeFrameKeys(sumDiffThemes);
}

export async function generateWordSumDiffPdf(raw: WordSumDiffParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeWordSumDiffParams(raw);
  const sheet = await setupSheetDocument({
    tag: "sumdiff",
    params: raw,
    options,
    logOptions: true,
    imageKeys: sumDiffImageKeys(),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[sumdiff] embed_emoji_failed slug=${key}`,
  });
  const { fonts } = sheet;
  const cjk = fonts.cjk !== null;
  const date = dottedToday();
  const difficulty = sumDiffDifficulties[params.difficulty];
  const pages = buildSumDiffPages(params);
  for (let i = 0; i < pages.length; i++) {
    const theme = pickByHash(themeHash(params.seed, i), sumDiffThemes);
    const page = await startWorksheetPage(sheet, theme, {
      titleCjk: wordSumDiffTitle(params.childName, true),
      titleEnglish: wordSumDiffTitle(params.childName, false),
      left: cjk ? `难度：${difficulty.cn}    ${date}` : `${sumDiffDifficultyEnglish(params.difficulty)}    ${date}`,
      right: roundCounter(i, pages.length, cjk),
      decorate: params.decorate,
    });
    drawBlocks(page, layoutSumDiffPage(pages[i]!, params.withAnswer, fonts), params.withAnswer, themeInk(theme, 0.3));
    finishWorksheetPage(sheet, page, theme, cjk ? FOOTER_CJK : FOOTER_EN, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const wordSumDiffPdf: SheetBuilder<WordSumDiffParams> = { code: "word-sum-diff", generatePdf: generateWordSumDiffPdf };
