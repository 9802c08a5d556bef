import { describe, expect, it, vi } from "vitest";
import { type PDFPage } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { mulberry32, shuffle } from "../../framework/random";
import { readPdf } from "../../framework/nodeSupport";
import { drawableText, textWidth } from "../../framework/text";
import { wrapByChars } from "../../framework/wrapText";
import { bankFor, type BankSection, type Semester } from "./gradeBanks";
import {
  blockHeight,
  buildWorksheetSet,
  CONTENT_LEFT,
  CONTENT_WIDTH,
  drawWorksheetBlock,
  generateGradeWorksheetPdf,
  gradeWorksheetDefaults,
  gradeWorksheetGenerator,
  normalizeGradeWorksheetParams,
  paginateWorksheet,
  ruleLines,
  worksheetMixLine,
  worksheetPageBudget,
  worksheetPageCount,
  worksheetPages,
  type GradeWorksheetParams,
  type WorksheetBlock,
  type WorksheetDrawContext,
  type WorksheetTier,
} from "./gradeWorksheet";
import { useSheetTestHost, testDocFonts } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 90_000 });

useSheetTestHost();

const params = (patch: Partial<GradeWorksheetParams> = {}): GradeWorksheetParams => ({ ...gradeWorksheetDefaults, ...patch });
const tiers: readonly WorksheetTier[] = ["easy", "medium", "hard"];
const semesters: readonly Semester[] = ["up", "down", "year"];
const grades = [1, 2, 3, 4, 5, 6] as const;
const everyChoice = grades.flatMap((grade) => semesters.flatMap((semester) => tiers.map((tier) => ({ grade, semester, tier }))));

describe("sets and pages", () => {
  it("every grade, term and tier: the section counts, and pages = sets × 2, 3 or 4", () => {
    const mix: Record<WorksheetTier, [BankSection, number][]> = {
      easy: [["calc", 14], ["word", 6]],
      medium: [["calc", 8], ["word", 8], ["concept", 4]],
      hard: [["calc", 4], ["word", 8], ["think", 8]],
    };
    const perSet: Record<WorksheetTier, number> = { easy: 2, medium: 3, hard: 4 };
    for (const choice of everyChoice) {
      for (const seed of [1, 77, 90210]) {
        const { sections } = buildWorksheetSet(params({ ...choice, seed }), 0);
        expect(sections.map((s) => [s.category, s.items.length]), JSON.stringify(choice)).toEqual(mix[choice.tier]);
        expect(worksheetPageCount(params({ ...choice, seed, sets: 2 }))).toBe(2 * perSet[choice.tier]);
      }
    }
    expect(worksheetPageCount(params({ tier: "hard", sets: 6 }))).toBe(24);
  });

  it("draws item p of a section from its shuffled bank with the section's own stream", () => {
    for (const { grade, semester, tier } of everyChoice.filter((_, i) => i % 5 === 0)) {
      const p = params({ grade, semester, tier, seed: 321 });
      for (const s of [0, 2]) {
        const T = 321 * 100003 + s * 7919;
        for (const section of buildWorksheetSet(p, s).sections) {
          const c = section.category.charCodeAt(0);
          const order = shuffle(bankFor(grade, semester, section.category), mulberry32(T + c * 911 + 17));
          const content = mulberry32(T + c * 131);
          section.items.forEach((item, i) => expect(order[i % order.length]!.make(content)).toEqual({ prompt: item.prompt, answer: item.answer }));
        }
      }
    }
  });

  it("defaults: page 1 holds the calculation header, 7 rows and three word problems; page 2 the other three", () => {
    const pages = worksheetPages(params());
    expect(pages.map((p) => p.setIndex)).toEqual([0, 0]);
    const kinds = (blocks: WorksheetBlock[]) => blocks.map((b) => (b.type === "item" ? `item${b.index}` : b.type));
    expect(kinds(pages[0]!.blocks)).toEqual(["header", ...Array(7).fill("calcRow"), "header", "item0", "item1", "item2"]);
    expect(kinds(pages[1]!.blocks)).toEqual(["item3", "item4", "item5"]);
    const medium = worksheetPages(params({ tier: "medium" }));
    expect(medium).toHaveLength(3);
    // The third page of a medium paper takes the last two concept questions, not the fourth alone.
    expect(kinds(medium[1]!.blocks)).toEqual(["item4", "item5", "item6", "item7", "header", "item0", "item1"]);
    expect(kinds(medium[2]!.blocks)).toEqual(["item2", "item3"]);
  });

  it("no page of any grade, term and tier holds a single question", () => {
    for (const choice of everyChoice) {
      for (const seed of [1, 64, 999]) {
        for (const blocks of paginateWorksheet(buildWorksheetSet(params({ ...choice, seed }), 0))) {
          expect(blocks.filter((b) => b.type !== "header").length, JSON.stringify(choice)).toBeGreaterThan(1);
          expect(blocks.reduce((h, b) => h + blockHeight(b), 0)).toBeLessThanOrEqual(worksheetPageBudget);
        }
      }
    }
  });

  it("never lets a page run over its budget nor end on a header", () => {
    for (const choice of everyChoice) {
      for (const blocks of paginateWorksheet(buildWorksheetSet(params({ ...choice, seed: 5 }), 1))) {
        expect(blocks.reduce((h, b) => h + blockHeight(b), 0)).toBeLessThanOrEqual(worksheetPageBudget);
        expect(blocks[blocks.length - 1]!.type).not.toBe("header");
      }
    }
  });

  it("keeps set 1 when more sets are asked for", () => {
    const one = worksheetPages(params({ seed: 9 }));
    const two = worksheetPages(params({ seed: 9, sets: 2 }));
    expect(two.slice(0, one.length)).toEqual(one);
    expect(JSON.stringify(two.slice(one.length).map((p) => p.blocks))).not.toBe(JSON.stringify(one.map((p) => p.blocks)));
  });

  it.each([
    [{ grade: 9, sets: 40 }, { grade: 6, sets: 6 }],
    [{ grade: 0, sets: -3 }, { grade: 1, sets: 1 }],
    [{ tier: "extreme", semester: "autumn" }, { tier: "easy", semester: "year" }],
    [{ childName: "一二三四五六七八九十甲乙丙", withAnswer: "yes", decorate: 0 }, { childName: "一二三四五六七八九十甲乙", withAnswer: false, decorate: true }],
    [{ grade: "3" as unknown as number, seed: Number.NaN }, { grade: 1, seed: 1 }],
  ] as const)("clamps the stored params %j", (raw, expected) => {
    const p = normalizeGradeWorksheetParams(raw as unknown as Partial<GradeWorksheetParams>);
    expect(p).toMatchObject(expected);
    expect(worksheetPageCount(raw as unknown as GradeWorksheetParams)).toBe(p.sets * { easy: 2, medium: 3, hard: 4 }[p.tier]);
  });

  it("writes the panel's mix line", () => {
    expect(tiers.map(worksheetMixLine)).toEqual(["计算 14 + 应用 6", "计算 8 + 应用 8 + 概念 4", "计算 4 + 应用 8 + 思维 8"]);
  });
});

// A page that records what is drawn on it, for geometry checks.
interface Mark {
  kind: "text" | "line" | "circle";
  x1: number;
  x2: number;
  y: number;
  text?: string;
  size?: number;
  dashed?: boolean;
}

async function recordingContext(withAnswer: boolean) {
  const { helvetica, bold, cjk } = await testDocFonts();
  const marks: Mark[] = [];
  const page = {
    drawText: (text: string, o: { x: number; y: number; size: number; font: typeof cjk }) =>
      marks.push({ kind: "text", x1: o.x, x2: o.x + textWidth(o.font, text, o.size), y: o.y, text, size: o.size }),
    drawLine: (o: { start: { x: number; y: number }; end: { x: number; y: number }; dashArray?: number[] }) =>
      marks.push({ kind: "line", x1: o.start.x, x2: o.end.x, y: o.start.y, dashed: !!o.dashArray }),
    drawCircle: (o: { x: number; y: number; size: number }) => marks.push({ kind: "circle", x1: o.x - o.size, x2: o.x + o.size, y: o.y }),
  } as unknown as PDFPage;
  const ctx: WorksheetDrawContext = { fonts: { helvetica, bold, cjk }, text: cjk, boldText: cjk, accent: [0.5, 0.5, 0.5], withAnswer };
  return { page, ctx, marks };
}

describe("drawing the blocks", () => {
  it("every question stays in its block and its half of the row; the others get ruled space below the prompt", async () => {
    for (const withAnswer of [false, true]) {
      const { page, ctx, marks } = await recordingContext(withAnswer);
      let ruled = 0;
      let items = 0;
      for (const choice of everyChoice) {
        for (const blocks of paginateWorksheet(buildWorksheetSet(params({ ...choice, seed: 17 }), 0))) {
          let y = 655;
          for (const block of blocks) {
            marks.length = 0;
            const next = drawWorksheetBlock(page, block, y, ctx);
            expect(next).toBe(y - blockHeight(block));
            for (const m of marks) {
              expect(m.y, JSON.stringify(m)).toBeLessThanOrEqual(y);
              expect(m.y, JSON.stringify(m)).toBeGreaterThan(next);
              expect(m.x2, JSON.stringify(m)).toBeLessThanOrEqual(CONTENT_LEFT + CONTENT_WIDTH + 0.01);
              if (m.kind === "text") expect(m.size!).toBeGreaterThanOrEqual(9);
            }
            if (block.type === "calcRow") {
              for (const it of block.items) {
                expect(drawableText(ctx.boldText, it.prompt)).toBe(it.prompt);
                expect(drawableText(ctx.fonts.bold, it.answer)).toBe(it.answer);
              }
              // The left question ends before the right one's badge.
              const left = marks.filter((m) => m.x1 < CONTENT_LEFT + CONTENT_WIDTH / 2 - 1);
              for (const m of left) expect(m.x2, m.text ?? m.kind).toBeLessThanOrEqual(CONTENT_LEFT + CONTENT_WIDTH / 2);
              if (withAnswer) for (const it of block.items) expect(marks.some((m) => m.text === it.answer)).toBe(true);
            }
            if (block.type === "item") {
              items++;
              // The font draws every character of the question and its answer: nothing is dropped.
              expect(drawableText(ctx.text, block.item.prompt)).toBe(block.item.prompt);
              expect(drawableText(ctx.boldText, block.item.answer)).toBe(block.item.answer);
              const rules = marks.filter((m) => m.kind === "line" && m.dashed);
              const prompt = marks.filter((m) => m.kind === "text" && m.size === 11.5);
              expect(prompt.map((m) => m.text).join("")).toBe(wrapByChars(block.item.prompt, ctx.text, 11.5, CONTENT_WIDTH - 25).slice(0, 3).join(""));
              expect(rules.length, block.item.prompt).toBeGreaterThan(0);
              expect(rules).toEqual(ruleLines(y, block.item.category, prompt.length).map((ry) => expect.objectContaining({ y: ry })));
              // Rules lie under the prompt, at least 14 pt apart from it for writing.
              for (const r of rules) expect(r.y).toBeLessThanOrEqual(Math.min(...prompt.map((m) => m.y)) - 14);
              ruled++;
              if (withAnswer) expect(marks.some((m) => m.text?.startsWith("答："))).toBe(true);
            }
            y = next;
          }
        }
      }
      expect(ruled).toBe(items);
    }
  });

  it("writes a calculation's answer where its blank was, clear of the text on both sides", async () => {
    const blank = await recordingContext(false);
    const filled = await recordingContext(true);
    let inline = 0;
    for (const choice of everyChoice) {
      for (const seed of [3, 17]) {
        for (const blocks of paginateWorksheet(buildWorksheetSet(params({ ...choice, seed }), 0))) {
          for (const block of blocks) {
            if (block.type !== "calcRow") continue;
            for (const item of block.items) {
              blank.marks.length = 0;
              filled.marks.length = 0;
              const one = { ...block, items: [item] };
              drawWorksheetBlock(blank.page, one, 600, blank.ctx);
              drawWorksheetBlock(filled.page, one, 600, filled.ctx);
              const line = blank.marks.find((m) => m.kind === "line")!;
              const answer = filled.marks.find((m) => m.kind === "text" && m.text === item.answer && m.x1 > line.x1 - 20)!;
              const others = (marks: typeof blank.marks) => marks.filter((m) => m.kind === "text" && m !== answer).map((m) => [m.text, m.x1, m.size]);
              // the same layout in both versions
              expect(others(filled.marks), item.prompt).toEqual(others(blank.marks));
              expect(answer.x1, `${item.prompt} ${item.answer}`).toBeGreaterThanOrEqual(line.x1 - 0.01);
              expect(answer.x2, `${item.prompt} ${item.answer}`).toBeLessThanOrEqual(line.x2 + 0.01);
              const texts = filled.marks.filter((m) => m.kind === "text" && m !== answer && m.size === answer.size);
              for (const t of texts) {
                const gap = t.x1 >= answer.x2 ? t.x1 - answer.x2 : answer.x1 - t.x2;
                expect(gap, `${item.prompt} ${item.answer} beside "${t.text}"`).toBeGreaterThanOrEqual(3);
              }
              if (item.prompt.includes("（")) inline++;
            }
          }
        }
      }
    }
    expect(inline).toBeGreaterThan(0);
  });

  it("puts the answer in place of a full-width blank", async () => {
    const { page, ctx, marks } = await recordingContext(true);
    drawWorksheetBlock(page, { type: "calcRow", rowStart: 0, items: [{ category: "calc", prompt: "3 +（  ）= 7", answer: "4" }] }, 600, ctx);
    const texts = marks.filter((m) => m.kind === "text").map((m) => m.text);
    expect(texts).toEqual(["1", "3 +", "4", "= 7"]);
  });
});

describe("the sheet read back from the PDF", () => {
  it("defaults: two pages, the name line on the first, the headers and the page markers", async () => {
    const pages = await readPdf(await gradeWorksheetGenerator.generatePdf(params()));
    expect(pages).toHaveLength(2);
    expect(pages[0]!.text).toContain("姓名：");
    expect(pages[0]!.text).toContain("一、计算题");
    expect(pages[0]!.text).toContain("二、解决问题");
    expect(pages[0]!.text).toContain("第 1 / 2 页");
    expect(pages[1]!.text).not.toContain("姓名：");
    expect(pages[0]!.text).toContain("一年级 · 全年 · 简单");
    expect(pages[0]!.text).toContain("数 学 练 习 卷");
  });

  it("agrees with getPageCount and starts each set with its name line", async () => {
    for (const p of [params({ sets: 2 }), params({ tier: "hard", grade: 5, semester: "down", sets: 2, childName: "小明" })]) {
      const pages = await readPdf(await gradeWorksheetGenerator.generatePdf(p));
      expect(pages).toHaveLength(gradeWorksheetGenerator.getPageCount(p));
      const perSet = pages.length / 2;
      pages.forEach((pg, i) => expect(pg.text.includes("姓名："), `page ${i + 1}`).toBe(i % perSet === 0));
      expect(pages[perSet]!.text).toContain(`第 ${perSet + 1} / ${pages.length} 页`);
    }
  });

  it("the answer version holds the same questions with every answer", async () => {
    const p = params({ tier: "medium", grade: 3, seed: 42 });
    const answers = worksheetPages(p).flatMap((pg) => pg.blocks.flatMap((b) => (b.type === "calcRow" ? b.items : b.type === "item" ? [b.item] : [])));
    const plain = (await readPdf(await gradeWorksheetGenerator.generatePdf(p))).map((pg) => pg.text).join("");
    const keyed = (await readPdf(await gradeWorksheetGenerator.generatePdf({ ...p, withAnswer: true }))).map((pg) => pg.text).join("");
    const squash = (s: string) => s.replace(/\s+/g, "");
    for (const it of answers) {
      if (it.category === "calc") {
        expect(squash(keyed)).toContain(squash(it.answer));
      } else {
        expect(squash(keyed)).toContain(squash(`答：${it.answer}`).slice(0, 20));
        expect(squash(plain)).toContain(squash(it.prompt).slice(0, 20));
      }
    }
    expect(plain).not.toContain("答：");
  });

  it("without the CJK font says it cannot draw the questions, on as many pages", async () => {
    provideCjkFontBytes(null);
    const p = params({ tier: "hard" });
    const pages = await readPdf(await gradeWorksheetGenerator.generatePdf(p));
    expect(pages).toHaveLength(4);
    expect(pages[0]!.text).toContain("needs the Chinese font");
    expect(pages[2]!.text).toContain("Page 3 / 4");
  });
});

describe("answer version read back from the PDF", () => {
  // Content-stream read-back: red text runs (font size, start, glyph count) and the dashed rules.
  const redRuns = (ops: string) =>
    [...ops.matchAll(/0\.86 0\.24 0\.24 rg\n\/\S+ (\S+) Tf\n(?:\S+ TL\n)?1 0 0 1 (\S+) (\S+) Tm\n<([0-9A-F]*)> Tj/g)].map((m) => ({ size: +m[1]!, x: +m[2]!, y: +m[3]!, glyphs: m[4]!.length / 4 }));

  it("no dashed writing line runs through a red answer, on any grade, term and tier", async () => {
    const { pageOperators } = await import("../cognition/sheetReadBack");
    const dashedRules = (ops: string) =>
      [...ops.matchAll(/0\.55 0\.55 0\.6 RG\n\S+ w\n\[3 3\] 0 d\n(?:\S+ \S+ m\n)?(\S+) (\S+) m\n(\S+) (\S+) l\nS/g)].map((m) => ({ x1: +m[1]!, y1: +m[2]!, x2: +m[3]!, y2: +m[4]! }));
    let ruled = 0;
    let checked = 0;
    for (const choice of everyChoice) {
      for (const seed of [3, 2024]) {
        const ops = await pageOperators(await generateGradeWorksheetPdf(params({ ...choice, seed, withAnswer: true })));
        for (const page of ops) {
          const rules = dashedRules(page).filter((l) => l.y1 === l.y2);
          ruled += rules.length;
          for (const run of redRuns(page).filter((r) => r.size === 11)) {
            // The font's glyphs reach from 0.175 em below the baseline to 0.826 em above it.
            const low = run.y - 0.175 * run.size;
            const high = run.y + 0.826 * run.size;
            for (const rule of rules) {
              if (rule.x2 < run.x || rule.x1 > run.x + run.glyphs * run.size) continue;
              expect(rule.y1 < low - 0.5 || rule.y1 > high + 0.5, `${JSON.stringify(choice)} seed ${seed}: rule at ${rule.y1}, answer at ${run.y}`).toBe(true);
            }
            checked++;
          }
        }
      }
    }
    // Every word, concept and thinking question of every paper carries its red answer line.
    expect(checked).toBeGreaterThanOrEqual(everyChoice.length * 2 * 10);
    expect(ruled).toBeGreaterThanOrEqual(checked);
  });
});
