// The grade-worksheet sheet's document: params, content and drawing. Its panel and record are in
// gradeWorksheet.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFFont, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawCentredText,
  drawRule,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  themeInk,
  type DocFonts,
} from "../../framework/document";
import { mulberry32, pickByHash, seedOr1, shuffle } from "../../framework/random";
import { textWidth, toPrintableAscii } from "../../framework/text";
import { wrapByChars } from "../../framework/wrapText";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { arithmeticThemes, dottedToday } from "./arithmeticPdf";
import { gradeNames, type Grade } from "./gradeOralPdf";
import { bankFor, type BankSection, type Semester } from "./gradeBanks";
import { storedInt } from "../../framework/storedParams";
import { storedWorksheetFields, type WorksheetFields } from "../../framework/worksheet";
import { startSheetPage } from "../../framework/sheetPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type WorksheetTier = "easy" | "medium" | "hard";

export interface GradeWorksheetParams extends WorksheetFields {
  grade: Grade;
  tier: WorksheetTier;
  semester: Semester;
  sets: number;
}

export const gradeWorksheetDefaults: GradeWorksheetParams = {
  grade: 1,
  tier: "easy",
  semester: "year",
  sets: 1,
  withAnswer: false,
  childName: "",
  decorate: true,
  seed: 1,
};

export const worksheetTiers: Readonly<Record<WorksheetTier, { cn: string; hint: string }>> = {
  easy: { cn: "简单", hint: "基础巩固 · 计算为主 + 一步应用" },
  medium: { cn: "中等", hint: "理解运用 · 计算难点 + 两步应用 + 概念" },
  hard: { cn: "难", hint: "拓展提高 · 思维拓展 + 综合题" },
};
export const semesterNames: Readonly<Record<Semester, string>> = { up: "上学期", down: "下学期", year: "全年" };
export const sectionOrder: readonly BankSection[] = ["calc", "word", "concept", "think"];
export const sectionMix: Readonly<Record<WorksheetTier, Readonly<Record<BankSection, number>>>> = {
  easy: { calc: 14, word: 6, concept: 0, think: 0 },
  medium: { calc: 8, word: 8, concept: 4, think: 0 },
  hard: { calc: 4, word: 8, concept: 0, think: 8 },
};
export const sectionTitles: Readonly<Record<BankSection, string>> = {
  calc: "计算题",
  word: "解决问题",
  concept: "想一想 · 填一填",
  think: "思维拓展 ★",
};
export const sectionShortLabels: Readonly<Record<BankSection, string>> = { calc: "计算", word: "应用", concept: "概念", think: "思维" };
export const worksheetSetsRange = [1, 6] as const;
export const worksheetChildNameMax = 12;

export const tiers = Object.keys(worksheetTiers) as WorksheetTier[];
export const semesters = Object.keys(semesterNames) as Semester[];
export const grades: readonly Grade[] = [1, 2, 3, 4, 5, 6];

/** Stored params brought into the panel's choices and ranges. */
export function normalizeGradeWorksheetParams(raw: Partial<GradeWorksheetParams> | null | undefined): GradeWorksheetParams {
  const p = { ...gradeWorksheetDefaults, ...(raw ?? {}) };
  return {
    ...p,
    grade: storedInt(p.grade, 1, 6, gradeWorksheetDefaults.grade) as Grade,
    tier: tiers.includes(p.tier) ? p.tier : gradeWorksheetDefaults.tier,
    semester: semesters.includes(p.semester) ? p.semester : gradeWorksheetDefaults.semester,
    sets: storedInt(p.sets, worksheetSetsRange[0], worksheetSetsRange[1], gradeWorksheetDefaults.sets),
    ...storedWorksheetFields(p, worksheetChildNameMax),
  };
}

const byTitle = (title: string) => arithmeticThemes.find((t) => t.title === title)!;

// Titles are not printed; the ambient pictures are preloaded but not drawn.
export const worksheetThemes: readonly PageTheme[] = [
  { title: "小小数学家", start: "graduation-cap", end: "abacus", startBg: [220, 230, 245], endBg: [235, 235, 240], ambient: ["pencil", "straight-ruler"] },
  byTitle("数字工坊"),
  { title: "勇闯数学关", start: "trophy", end: "crossed-swords", startBg: [255, 228, 210], endBg: [255, 235, 205], ambient: ["star", "sparkles"] },
  { title: "森林小课堂", start: "fox", end: "notebook", startBg: [255, 228, 205], endBg: [222, 240, 218], ambient: ["leaf-fluttering-in-wind", "herb"] },
  { title: "太空数学营", start: "rocket", end: "ringed-planet", startBg: [222, 226, 250], endBg: [236, 224, 250], ambient: ["star", "glowing-star"] },
  { title: "海洋探索号", start: "dolphin", end: "spiral-shell", startBg: [216, 236, 250], endBg: [240, 238, 222], ambient: ["water-wave", "droplet"] },
  { title: "向日葵学园", start: "sunflower", end: "open-book", startBg: [255, 238, 195], endBg: [235, 240, 218], ambient: ["honeybee", "herb"] },
  { title: "聪明熊猫班", start: "panda", end: "pencil", startBg: [238, 240, 240], endBg: [222, 240, 218], ambient: ["bamboo", "sparkles"] },
];

// ---------------------------------------------------------------------------
// 2. Content: sets of questions from the banks, then pages of blocks

export interface WorksheetItem {
  category: BankSection;
  prompt: string;
  answer: string;
}

export interface WorksheetSection {
  title: string;
  category: BankSection;
  isCalc: boolean;
  items: WorksheetItem[];
}

export type WorksheetBlock =
  | { type: "header"; title: string; category: BankSection; index: number }
  | { type: "calcRow"; items: WorksheetItem[]; rowStart: number }
  | { type: "item"; item: WorksheetItem; index: number };

export interface WorksheetPage {
  setIndex: number;
  blocks: WorksheetBlock[];
}

export const worksheetRowHeights = { header: 30, calcRow: 30, word: 92, concept: 52, think: 104 } as const;
export const worksheetPageBudget = 560;

/** Calc and concept share their streams: both keys start with "c". */
const sectionCode = (k: BankSection) => k.charCodeAt(0);

export function buildWorksheetSet(raw: Partial<GradeWorksheetParams>, s: number): { sections: WorksheetSection[] } {
  const params = normalizeGradeWorksheetParams(raw);
  const T = seedOr1(params.seed) * 100003 + s * 7919;
  const sections: WorksheetSection[] = [];
  for (const k of sectionOrder) {
    const n = sectionMix[params.tier][k];
    if (n <= 0) continue;
    const c = sectionCode(k);
    const order = shuffle(bankFor(params.grade, params.semester, k), mulberry32(T + c * 911 + 17));
    const content = mulberry32(T + c * 131);
    const items: WorksheetItem[] = [];
    for (let p = 0; p < n; p++) {
      const { prompt, answer } = order[p % order.length]!.make(content);
      items.push({ category: k, prompt, answer });
    }
    sections.push({ title: sectionTitles[k], category: k, isCalc: k === "calc", items });
  }
  return { sections };
}

export function blockHeight(block: WorksheetBlock): number {
  if (block.type === "header") return worksheetRowHeights.header;
  if (block.type === "calcRow") return worksheetRowHeights.calcRow;
  const c = block.item.category;
  return c === "word" ? worksheetRowHeights.word : c === "think" ? worksheetRowHeights.think : worksheetRowHeights.concept;
}

/** Pages of blocks; a header never ends a page alone. */
export function paginateWorksheet(set: { sections: readonly WorksheetSection[] }): WorksheetBlock[][] {
  const pages: WorksheetBlock[][] = [];
  let page: WorksheetBlock[] = [];
  let used = 0;
  const newPage = () => {
    pages.push(page);
    page = [];
    used = 0;
  };
  set.sections.forEach((section, index) => {
    const blocks: WorksheetBlock[] = [{ type: "header", title: section.title, category: section.category, index }];
    if (section.isCalc) {
      for (let i = 0; i < section.items.length; i += 2) blocks.push({ type: "calcRow", items: section.items.slice(i, i + 2), rowStart: i });
    } else {
      section.items.forEach((item, i) => blocks.push({ type: "item", item, index: i }));
    }
    const first = blocks[1];
    if (first && used + blockHeight(blocks[0]!) + blockHeight(first) > worksheetPageBudget && page.length > 0) newPage();
    for (const block of blocks) {
      const h = blockHeight(block);
      if (used + h > worksheetPageBudget && page.length > 0) newPage();
      page.push(block);
      used += h;
    }
  });
  if (page.length > 0) pages.push(page);
  // A last page with one question on it: the question before it goes along, so that the paper
  // does not end on a nearly empty page (each page still stays within the budget).
  const last = pages[pages.length - 1];
  const before = pages[pages.length - 2];
  if (last && before && last.length === 1 && last[0]!.type !== "header") {
    const moved = before[before.length - 1];
    const stays = before[before.length - 2];
    if (moved && moved.type !== "header" && stays && stays.type !== "header") last.unshift(before.pop()!);
  }
  return pages;
}

export function worksheetPages(raw: Partial<GradeWorksheetParams>): WorksheetPage[] {
  const params = normalizeGradeWorksheetParams(raw);
  const out: WorksheetPage[] = [];
  for (let s = 0; s < params.sets; s++) {
    for (const blocks of paginateWorksheet(buildWorksheetSet(params, s))) out.push({ setIndex: s, blocks });
  }
  return out;
}

/** Counted by building the pages: the panel, the drawer and the PDF agree by construction. */
export function worksheetPageCount(raw: Partial<GradeWorksheetParams>): number {
  return worksheetPages(raw).length;
}

export function gradeWorksheetTitle(childName: string, cjk: boolean): string {
  const name = childName.trim();
  if (cjk) return name ? `${name} 的数学练习卷` : "数 学 练 习 卷";
  const ascii = toPrintableAscii(name);
  return ascii ? `${ascii}'s Math Worksheet` : "Math Worksheet";
}

export function worksheetMixLine(tier: WorksheetTier): string {
  return sectionOrder
    .filter((k) => sectionMix[tier][k] > 0)
    .map((k) => `${sectionShortLabels[k]} ${sectionMix[tier][k]}`)
    .join(" + ");
}

// ---------------------------------------------------------------------------
// 3. Drawing

export const worksheetBadgeColors: readonly RgbFraction[] = [
  [0.93, 0.27, 0.3],
  [0.96, 0.55, 0.16],
  [0.18, 0.66, 0.34],
  [0.1, 0.53, 0.78],
  [0.49, 0.27, 0.71],
];
export const chineseNumerals = ["一", "二", "三", "四", "五", "六"] as const;
const textInk: RgbFraction = [0.13, 0.13, 0.15];
const answerRed: RgbFraction = [0.86, 0.24, 0.24];
export const blankLineGrey: RgbFraction = [0.55, 0.55, 0.6];
const nameLineInk: RgbFraction = [0.5, 0.5, 0.55];

const TITLE_BASELINE = 750;
const TITLE_SIZE = 24;
const TITLE_PICTURE = 28;
const TITLE_GAP = 12;
const SUBTITLE_BASELINE = 722;
const SUBTITLE_RULE_Y = 713;
const BLOCKS_TOP = 677;
const NAME_LINE_ROOM = 22;
export const CONTENT_LEFT = 48;
export const CONTENT_WIDTH = pageWidth - 2 * CONTENT_LEFT;
const HALF = CONTENT_WIDTH / 2;
const BADGE_R = 8.5;
const CALC_SIZE = 15;
const CALC_MIN_SIZE = 10;
const CALC_TEXT_START = 25;
const SLOT_LINE = [2, 38] as const;
const SLOT_ADVANCE = 42;
const ITEM_TEXT_X = 73;
const ITEM_WIDTH = CONTENT_WIDTH - 25;
const PROMPT_SIZE = 11.5;
const PROMPT_STEP = 16;
const ANSWER_SIZE = 11;
/** The CJK font's glyphs reach 0.18 em below the baseline: 2 pt at 11 pt, so 3.5 pt clears the rule. */
export const ANSWER_LIFT = 3.5;
/** Writing space: the first rule this far below the prompt's last baseline, then every RULE_STEP. */
export const RULE_FIRST = 18;
export const RULE_STEP = 20;
const RULE_BOTTOM_MARGIN = 4;
const FOOTER_BASELINE = 78;
const BRAND_BASELINE = 56;
const AUTHOR_BASELINE = 42;
const FOOTER_CJK = "认 真 审 题，细 心 计 算，做 个 数 学 小 能 手！";
const FOOTER_EN = "Think carefully — you can do it!";
const NAME_LINE_CJK = "姓名：____________    日期：____________    用时：______";

export interface WorksheetDrawContext {
  fonts: DocFonts;
  /** CJK font, else Helvetica. */
  text: PDFFont;
  /** CJK font, else Helvetica-Bold. */
  boldText: PDFFont;
  accent: RgbFraction;
  withAnswer: boolean;
}

function drawBadge(page: PDFPage, ctx: WorksheetDrawContext, cx: number, cy: number, n: number): void {
  page.drawCircle({ x: cx, y: cy, size: BADGE_R, color: color(worksheetBadgeColors[(n - 1) % worksheetBadgeColors.length]!) });
  const label = String(n);
  const size = n >= 10 ? 9 : 10;
  const bold = ctx.fonts.bold;
  page.drawText(label, { x: cx - bold.widthOfTextAtSize(label, size) / 2, y: cy - size / 3, size, font: bold, color: color([1, 1, 1]) });
}

/** The pieces of a calculation: text before the slot, the slot, text after it. */
function calcParts(prompt: string): { before: string; after: string; inline: boolean } {
  const open = prompt.indexOf("（");
  if (open < 0) return { before: prompt + " ", after: "", inline: false };
  const close = prompt.indexOf("）", open);
  return { before: prompt.slice(0, open), after: close < 0 ? "" : prompt.slice(close + 1), inline: true };
}

/**
 * The room of the blank, the same in both versions so that the answer stands where the child writes
 * it, clear of the text on either side: the blank line, or longer for a long answer.
 */
function slotWidth(item: WorksheetItem, ctx: WorksheetDrawContext, size: number): number {
  const k = size / CALC_SIZE;
  return Math.max(SLOT_ADVANCE * k, ctx.fonts.bold.widthOfTextAtSize(item.answer, size) + (SLOT_ADVANCE - SLOT_LINE[1] + SLOT_LINE[0]) * k + 4);
}

/** 15 pt unless the question would run into the other half of the row. */
export function calcTextSize(item: WorksheetItem, ctx: WorksheetDrawContext): number {
  const room = HALF - CALC_TEXT_START - 4;
  const { before, after, inline } = calcParts(item.prompt);
  const width = (size: number) => textWidth(ctx.boldText, before, size) + (inline ? 4 + 2 : 0) + slotWidth(item, ctx, size) + textWidth(ctx.boldText, after, size);
  let size = CALC_SIZE;
  while (size > CALC_MIN_SIZE && width(size) > room) size -= 0.5;
  return size;
}

function drawCalcItem(page: PDFPage, ctx: WorksheetDrawContext, item: WorksheetItem, x: number, y: number, n: number): void {
  drawBadge(page, ctx, x + BADGE_R, y - 16, n);
  const size = calcTextSize(item, ctx);
  const baseline = y - 20;
  const { before, after, inline } = calcParts(item.prompt);
  let tx = x + CALC_TEXT_START;
  tx += drawText(page, before, tx, baseline, { font: ctx.boldText, size, color: textInk });
  if (inline) tx += 4;
  const k = size / CALC_SIZE;
  const slot = slotWidth(item, ctx, size);
  const lineStart = tx + SLOT_LINE[0] * k;
  const lineEnd = tx + slot - (SLOT_ADVANCE - SLOT_LINE[1]) * k;
  if (ctx.withAnswer) {
    const aw = ctx.fonts.bold.widthOfTextAtSize(item.answer, size);
    // centred in a blank between two texts, at the start of one that ends the question
    const ax = inline ? (lineStart + lineEnd - aw) / 2 : lineStart + 2 * k;
    drawText(page, item.answer, ax, baseline, { font: ctx.fonts.bold, size, color: answerRed });
  } else {
    page.drawLine({ start: { x: lineStart, y: baseline - 2 }, end: { x: lineEnd, y: baseline - 2 }, thickness: 0.8, color: color(blankLineGrey) });
  }
  tx += slot;
  if (inline && after) drawText(page, after, tx + 2, baseline, { font: ctx.boldText, size, color: textInk });
}

/** The y of each writing rule under an item whose prompt took `lines` lines. */
export function ruleLines(top: number, category: BankSection, lines: number): number[] {
  const height = category === "word" ? worksheetRowHeights.word : category === "think" ? worksheetRowHeights.think : worksheetRowHeights.concept;
  const out: number[] = [];
  const lastBaseline = top - 14 - PROMPT_STEP * (lines - 1);
  for (let y = lastBaseline - RULE_FIRST; y >= top - height + RULE_BOTTOM_MARGIN; y -= RULE_STEP) out.push(y);
  return out;
}

/**
 * Where the answer version writes its lines: on the writing rules, as a child would, each baseline
 * ANSWER_LIFT above its rule so that no rule runs through the red text (below the last rule the
 * rules' step goes on).
 */
export function answerBaselines(top: number, category: BankSection, promptLines: number, answerLines: number): number[] {
  const rules = ruleLines(top, category, promptLines);
  const first = rules[0] ?? top - 14 - PROMPT_STEP * (promptLines - 1) - RULE_FIRST;
  return Array.from({ length: answerLines }, (_, i) => (rules[i] ?? first - i * RULE_STEP) + ANSWER_LIFT);
}

/** Draws one block with its top at y; returns the top of the next block. */
export function drawWorksheetBlock(page: PDFPage, block: WorksheetBlock, y: number, ctx: WorksheetDrawContext): number {
  if (block.type === "header") {
    const numeral = chineseNumerals[block.index] ?? String(block.index + 1);
    const text = `${numeral}、${block.title}`;
    const w = drawText(page, text, CONTENT_LEFT, y - 16, { font: ctx.boldText, size: 13, color: textInk });
    page.drawLine({
      start: { x: CONTENT_LEFT, y: y - 22 },
      end: { x: CONTENT_LEFT + w, y: y - 22 },
      thickness: 2,
      color: color(ctx.accent),
      lineCap: LineCapStyle.Round,
    });
    return y - worksheetRowHeights.header;
  }
  if (block.type === "calcRow") {
    block.items.forEach((item, p) => drawCalcItem(page, ctx, item, CONTENT_LEFT + p * HALF, y, block.rowStart + p + 1));
    return y - worksheetRowHeights.calcRow;
  }
  const r = y - 14;
  drawBadge(page, ctx, CONTENT_LEFT + BADGE_R, r + 3.6, block.index + 1);
  const lines = wrapByChars(block.item.prompt, ctx.text, PROMPT_SIZE, ITEM_WIDTH).slice(0, 3);
  lines.forEach((line, i) => drawText(page, line, ITEM_TEXT_X, r - i * PROMPT_STEP, { font: ctx.text, size: PROMPT_SIZE, color: textInk }));
  const rules = ruleLines(y, block.item.category, lines.length);
  for (const ry of rules) {
    page.drawLine({ start: { x: ITEM_TEXT_X, y: ry }, end: { x: CONTENT_LEFT + CONTENT_WIDTH, y: ry }, thickness: 0.6, color: color(blankLineGrey), dashArray: [3, 3] });
  }
  if (ctx.withAnswer) {
    const answer = wrapByChars(`答：${block.item.answer}`, ctx.boldText, ANSWER_SIZE, ITEM_WIDTH).slice(0, 2);
    answerBaselines(y, block.item.category, lines.length, answer.length).forEach((by, i) =>
      drawText(page, answer[i]!, ITEM_TEXT_X, by, { font: ctx.boldText, size: ANSWER_SIZE, color: answerRed }),
    );
  }
  return y - blockHeight(block);
}

export function worksheetImageKeys(): string[] {
  return themeFrameKeys(worksheetThemes);
}

export async function generateGradeWorksheetPdf(raw: GradeWorksheetParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeGradeWorksheetParams(raw);
  const sheet = await setupSheetDocument({
    tag: "worksheet",
    params: raw,
    options,
    logOptions: true,
    imageKeys: worksheetImageKeys(),
    embedWarning: (key) => `[worksheet] embed_emoji_failed slug=${key}`,
  });
  const { fonts } = sheet;
  const cjk = fonts.cjk !== null;
  const date = dottedToday();
  const pages = worksheetPages(params);
  const N = pages.length;
  if (!cjk) console.warn("[worksheet] cjk_font_missing: the questions cannot be drawn");
  for (let z = 0; z < N; z++) {
    const { setIndex: s, blocks } = pages[z]!;
    const theme = pickByHash(seedOr1(params.seed) * 37 + s * 101 + z * 13, worksheetThemes);
    // This sheet's subtitle has no ambient pictures; its rule sits 9 pt under the line.
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: gradeWorksheetTitle(params.childName, true),
        englishText: gradeWorksheetTitle(params.childName, false),
        baseline: TITLE_BASELINE,
        size: TITLE_SIZE,
        pictureSize: TITLE_PICTURE,
        gap: TITLE_GAP,
        decorate: params.decorate,
      },
      subtitle: {
        left: cjk
          ? `${gradeNames[params.grade]} · ${semesterNames[params.semester]} · ${worksheetTiers[params.tier].cn}    ${date}`
          : `Grade ${params.grade}    ${date}`,
        right: cjk ? `第 ${z + 1} / ${N} 页` : `Page ${z + 1} / ${N}`,
        baseline: SUBTITLE_BASELINE,
        decorate: false,
      },
    });
    if (params.decorate) drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, SUBTITLE_RULE_Y, 1.2, themeInk(theme, 0.18));
    const text = fonts.cjk ?? fonts.helvetica;
    if (!cjk) {
      // Every question is Chinese: without the font the page says so instead of printing holes.
      drawCentredText(page, "This worksheet needs the Chinese font, which could not be loaded.", 600, { font: text, size: 12, color: textInk });
    } else {
      let y = BLOCKS_TOP;
      if (z === 0 || pages[z - 1]!.setIndex !== s) {
        drawText(page, NAME_LINE_CJK, CONTENT_LEFT, y, { font: text, size: 10, color: nameLineInk });
        y -= NAME_LINE_ROOM;
      }
      const ctx: WorksheetDrawContext = { fonts, text, boldText: fonts.cjk ?? fonts.bold, accent: themeInk(theme, 0.3), withAnswer: params.withAnswer };
      for (const block of blocks) y = drawWorksheetBlock(page, block, y, ctx);
    }
    drawCentredText(page, cjk ? FOOTER_CJK : FOOTER_EN, FOOTER_BASELINE, { font: text, size: 11, color: themeInk(theme, 0.4) });
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", BRAND_BASELINE, AUTHOR_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const gradeWorksheetPdf: SheetBuilder<GradeWorksheetParams> = { code: "grade-worksheet", generatePdf: generateGradeWorksheetPdf };
