// The forty sheets by code. The registry stands one floor above the generators: it imports them,
// and nothing they stand on (web/framework) imports it back.
import type { AnswerKey, Generator } from "../framework/contract";
import { arithmeticGenerator } from "../generators/math/arithmetic";
import { verticalCalcGenerator } from "../generators/math/verticalCalc";
import { wordSumDiffGenerator } from "../generators/math/wordSumDiff";
import { gradeOralGenerator } from "../generators/math/gradeOral";
import { numberBondsGenerator } from "../generators/math/numberBonds";
import { gradeWorksheetGenerator } from "../generators/math/gradeWorksheet";
import { schulteGenerator } from "../generators/puzzles/schulte";
import { sudokuGenerator } from "../generators/puzzles/sudoku";
import { stroopGenerator } from "../generators/puzzles/stroop";
import { mazeGenerator } from "../generators/puzzles/maze";
import { spotDiffGenerator } from "../generators/puzzles/spotDiff";
import { dotGenerator } from "../generators/puzzles/dot";
import { compareQuantityGenerator } from "../generators/cognition/compareQuantity";
import { matchByQuantityGenerator } from "../generators/cognition/matchByQuantity";
import { eyeCountGenerator } from "../generators/cognition/eyeCount";
import { dotQuantityMatchGenerator } from "../generators/cognition/dotQuantityMatch";
import { numberGridGenerator } from "../generators/cognition/numberGrid";
import { spotExtraGenerator } from "../generators/cognition/spotExtra";
import { oddOneOutGenerator } from "../generators/cognition/oddOneOut";
import { crossOutGenerator } from "../generators/cognition/crossOut";
import { circleTargetGenerator } from "../generators/cognition/circleTarget";
import { gridMergeGenerator } from "../generators/cognition/gridMerge";
import { pictureMemoryGenerator } from "../generators/cognition/pictureMemory";
import { visualTracingGenerator } from "../generators/cognition/visualTracing";
import { matchingGenerator } from "../generators/cognition/matching";
import { numberTrailGenerator } from "../generators/cognition/numberTrail";
import { peekabooGenerator } from "../generators/cognition/peekaboo";
import { whoHidItGenerator } from "../generators/cognition/whoHidIt";
import { tracingGenerator } from "../generators/literacy/tracing";
import { pinyinGenerator } from "../generators/literacy/pinyin";
import { colorTraceGenerator } from "../generators/crafts/colorTrace";
import { findPieceGenerator } from "../generators/crafts/findPiece";
import { cutoutGenerator } from "../generators/crafts/cutout";
import { coloringGenerator } from "../generators/crafts/coloring";
import { patternColoringGenerator } from "../generators/crafts/patternColoring";
import { pinyinToWordGenerator } from "../generators/literacy/pinyinToWord";
import { measureWordsGenerator } from "../generators/literacy/measureWords";
import { pictureWordsGenerator } from "../generators/literacy/pictureWords";
import { flashcardGenerator } from "../generators/literacy/flashcard";
import { poem75Generator } from "../generators/literacy/poem75";

/** The forty sheets in catalogue order; a code is registered once its generator is built. */
export const generatorTable: readonly { code: string; title: string; answerKey?: AnswerKey }[] = [
  { code: "arithmetic", title: "口算练习", answerKey: "withAnswer" },
  { code: "tracing", title: "描红字帖" },
  { code: "dot", title: "连点成图", answerKey: "withAnswer" },
  { code: "maze", title: "趣味迷宫", answerKey: "withSolution" },
  { code: "sudoku", title: "儿童数独", answerKey: "withAnswer" },
  { code: "coloring", title: "涂色画" },
  { code: "pinyin", title: "拼音练习", answerKey: "withAnswer" },
  { code: "picture-words", title: "看图识字" },
  { code: "spot-diff", title: "找不同", answerKey: "withAnswer" },
  { code: "flashcard", title: "认知闪卡" },
  { code: "matching", title: "连一连·找相同", answerKey: "withAnswer" },
  { code: "number-trail", title: "按顺序连一连", answerKey: "withAnswer" },
  { code: "cutout", title: "剪一剪 · 贴纸" },
  { code: "color-trace", title: "实物涂色" },
  { code: "find-piece", title: "找碎片", answerKey: "withSolution" },
  { code: "compare-quantity", title: "比较多少", answerKey: "withAnswer" },
  { code: "match-by-quantity", title: "量与量的对应", answerKey: "withAnswer" },
  { code: "eye-count", title: "眼识数", answerKey: "withAnswer" },
  { code: "dot-quantity-match", title: "点数对应", answerKey: "withAnswer" },
  { code: "pattern-coloring", title: "找规律涂色", answerKey: "withAnswer" },
  { code: "spot-extra", title: "找多的物品", answerKey: "withAnswer" },
  { code: "odd-one-out", title: "找不同种类", answerKey: "withAnswer" },
  { code: "cross-out", title: "划消乐", answerKey: "withAnswer" },
  { code: "grid-merge", title: "方格推理", answerKey: "withAnswer" },
  { code: "number-grid", title: "数字填空格", answerKey: "withAnswer" },
  { code: "visual-tracing", title: "视觉追踪", answerKey: "withAnswer" },
  { code: "peekaboo", title: "藏猫猫·猜一猜", answerKey: "withAnswer" },
  { code: "poem-75", title: "古诗 75 首" },
  { code: "circle-target", title: "我说你圈", answerKey: "withAnswer" },
  { code: "number-bonds", title: "数的分解与组合", answerKey: "withAnswer" },
  { code: "who-hid-it", title: "谁藏起来了", answerKey: "withAnswer" },
  { code: "measure-words", title: "量词练习卡", answerKey: "withAnswer" },
  { code: "vertical-calc", title: "竖式计算", answerKey: "withAnswer" },
  { code: "word-sum-diff", title: "和差问题", answerKey: "withAnswer" },
  { code: "pinyin-to-word", title: "看拼音写词语", answerKey: "withAnswer" },
  { code: "grade-oral", title: "年级口算", answerKey: "withAnswer" },
  { code: "grade-worksheet", title: "数学综合练习卷", answerKey: "withAnswer" },
  { code: "schulte", title: "舒尔特方格" },
  { code: "stroop", title: "颜色挑战", answerKey: "withAnswer" },
  { code: "picture-memory", title: "看图记忆", answerKey: "withAnswer" },
];

// Generators are typed by their own params; the registry hands them out generically.
type AnyGenerator = Generator<any>;

const built: readonly AnyGenerator[] = [arithmeticGenerator, mazeGenerator, spotDiffGenerator, schulteGenerator, sudokuGenerator, stroopGenerator, verticalCalcGenerator, wordSumDiffGenerator, compareQuantityGenerator, matchByQuantityGenerator, eyeCountGenerator, dotQuantityMatchGenerator, numberGridGenerator, spotExtraGenerator, oddOneOutGenerator, crossOutGenerator, circleTargetGenerator, gradeOralGenerator, gradeWorksheetGenerator, numberBondsGenerator, gridMergeGenerator, pictureMemoryGenerator, dotGenerator, visualTracingGenerator, tracingGenerator, pinyinGenerator, pinyinToWordGenerator, matchingGenerator, colorTraceGenerator, findPieceGenerator, cutoutGenerator, coloringGenerator, patternColoringGenerator, numberTrailGenerator, peekabooGenerator, whoHidItGenerator, measureWordsGenerator, pictureWordsGenerator, flashcardGenerator, poem75Generator];

function buildRegistry(): Readonly<Record<string, Generator>> {
  const byCode = new Map(built.map((g) => [g.code, g]));
  const out: Record<string, Generator> = Object.create(null);
  for (const row of generatorTable) {
    const g = byCode.get(row.code);
    if (g) out[row.code] = g as Generator;
  }
  return Object.freeze(out);
}

/** Code → generator, iterated in catalogue order. */
export const generators: Readonly<Record<string, Generator>> = buildRegistry();

export function hasGenerator(code: string): boolean {
  return Object.prototype.hasOwnProperty.call(generators, code);
}

export function getGenerator(code: string): Generator | null {
  return hasGenerator(code) ? generators[code]! : null;
}
