import type { GenerateOptions, Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { finishSheetDocument, themeInk } from "../../framework/document";
import { drawDiceDots } from "../../framework/countTopics";
import { mulberry32, poolWindow, seedOr1, shuffle } from "../../framework/random";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import {
  allKeysCount,
  clampChoice,
  clampCount,
  clampSeed,
  clampTopic,
  DecorateToggle,
  drawAnswerLine,
  drawConnectionDot,
  drawPictureBox,
  finishSkeletonPage,
  frameTheme,
  NumberChips,
  nonIdentityPermutation,
  PageCountSlider,
  pageSeed,
  rowBoxes,
  setupSkeletonDocument,
  startSkeletonPage,
  storedCountCap,
  TopicChips,
  topicPoolSize,
  type SkeletonPage,
} from "./pictureRowSkeleton";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface DotQuantityMatchParams {
  topic: string;
  rows: number;
  maxCount: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const dotQuantityMatchDefaults: DotQuantityMatchParams = {
  topic: "random",
  rows: 5,
  maxCount: 6,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const dotRowChoices = [4, 5, 6] as const;
export const dotMaxChoices = [6, 9] as const;

export function dotQuantityMatchLimit(topic: string, rows: number): number {
  return Math.ceil(topicPoolSize(topic, allKeysCount) / rows);
}

export function normalizeDotQuantityMatchParams(raw: Partial<DotQuantityMatchParams> | null | undefined): DotQuantityMatchParams {
  const p = { ...dotQuantityMatchDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, dotRowChoices, dotQuantityMatchDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, dotMaxChoices, dotQuantityMatchDefaults.maxCount),
    // As many pages as stored, even past the slider's limit.
    count: clampCount(p.count, dotQuantityMatchDefaults.count, Math.max(storedCountCap, dotQuantityMatchLimit(topic, rows))),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function dotQuantityMatchPageCount(raw: DotQuantityMatchParams): number {
  return Math.max(1, normalizeDotQuantityMatchParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface DotQuantityMatchPage {
  leftSlugs: string[];
  leftCounts: number[];
  rightCounts: number[];
  /** Left row → the right row with as many dots. */
  match: number[];
}

export function buildDotQuantityMatchPage(raw: DotQuantityMatchParams, page: number): DotQuantityMatchPage {
  const params = normalizeDotQuantityMatchParams(raw);
  const { rows, maxCount } = params;
  const g = mulberry32(pageSeed(params.seed, page));
  const topic = frameTheme(params.seed, page, params.topic);
  const leftCounts = shuffle(
    Array.from({ length: maxCount }, (_, i) => i + 1),
    g,
  ).slice(0, rows);
  // One base for every page: a named topic runs through its shuffled pool before repeating.
  const leftSlugs = poolWindow(topic.pool, rows, seedOr1(params.seed) * 7919, page);
  const a = nonIdentityPermutation(rows, g);
  const rightCounts: number[] = [];
  const match: number[] = new Array(rows).fill(0);
  for (let b = 0; b < rows; b++) {
    rightCounts.push(leftCounts[a[b]!]!);
    match[a[b]!] = b;
  }
  return { leftSlugs, leftCounts, rightCounts, match };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const ROW_GAP = 8;
const LEFT_X = 60;
const LEFT_WIDTH = 175;
const RIGHT_X = 435;
const RIGHT_WIDTH = 100;
const DICE_CENTRE_X = 485;
const LEFT_DOT_X = 245;
const RIGHT_DOT_X = 425;

export function diceSize(rowHeight: number): number {
  return Math.min(70, rowHeight * 0.78);
}

export async function generateDotQuantityMatchPdf(raw: DotQuantityMatchParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeDotQuantityMatchParams(raw);
  const sheet = await setupSkeletonDocument("dot-quantity-match", raw, options);
  const pages = dotQuantityMatchPageCount(params);
  const boxes = rowBoxes(params.rows, ROW_GAP);
  for (let i = 0; i < pages; i++) {
    const content = buildDotQuantityMatchPage(params, i);
    const theme = frameTheme(params.seed, i, params.topic);
    const frame: SkeletonPage = {
      title: { cjk: "点 数 对 应", english: "Match Dots" },
      titleSize: 26,
      titlePicture: TITLE_PICTURE,
      titleBaseline: TITLE_BASELINE,
      instruction: { cjk: "把数量和点数一样多的连起来", english: "Connect to dot pattern" },
      pageIndex: i,
      pageCount: pages,
      footer: params.withAnswer
        ? { cjk: "答案版（灰线为参考连线）", english: "Answer key" }
        : { cjk: "看一看，把物品和对应的点数连起来！", english: "Connect items to dot patterns." },
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, frame);
    const ink = themeInk(theme, 0.22);
    for (let r = 0; r < params.rows; r++) {
      const { y, height, middle } = boxes[r]!;
      const picture = await sheet.image(content.leftSlugs[r]!);
      drawPictureBox(page, LEFT_X, y, LEFT_WIDTH, height, content.leftCounts[r]!, picture, { ink, heightShare: 0.78, maxSize: 34 });
      drawPictureBox(page, RIGHT_X, y, RIGHT_WIDTH, height, 0, null, { ink });
      drawDiceDots(page, content.rightCounts[r]!, DICE_CENTRE_X, middle, diceSize(height));
      drawConnectionDot(page, LEFT_DOT_X, middle, theme);
      drawConnectionDot(page, RIGHT_DOT_X, middle, theme);
    }
    if (params.withAnswer) {
      content.match.forEach((b, j) => drawAnswerLine(page, LEFT_DOT_X, boxes[j]!.middle, RIGHT_DOT_X, boxes[b]!.middle));
    }
    await finishSkeletonPage(sheet, page, theme, frame);
  }
  return finishSheetDocument(sheet, options);
}

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function DotQuantityMatchParamsPanel({ params, onChange }: ParamsPanelProps<DotQuantityMatchParams>) {
  const set = (patch: Partial<DotQuantityMatchParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={dotRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips
        label="数量上限"
        value={params.maxCount}
        values={dotMaxChoices}
        text={(n) => `1~${n}`}
        columns={2}
        onSelect={(maxCount) => set({ maxCount })}
      />
      <PageCountSlider
        count={params.count}
        limit={dotQuantityMatchLimit(params.topic, params.rows)}
        perPage={params.rows}
        unit="行"
        pages={dotQuantityMatchPageCount(params)}
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function DotQuantityMatchPreview({ params, page }: PreviewProps<DotQuantityMatchParams>) {
  return <PdfPreview code="dot-quantity-match" generatePdf={generateDotQuantityMatchPdf} params={params} page={page} />;
}

export const dotQuantityMatchGenerator: Generator<DotQuantityMatchParams> = {
  code: "dot-quantity-match",
  title: "点数对应",
  defaultParams: dotQuantityMatchDefaults,
  ParamsPanel: DotQuantityMatchParamsPanel,
  Preview: DotQuantityMatchPreview,
  getPageCount: dotQuantityMatchPageCount,
  generatePdf: generateDotQuantityMatchPdf,
  answerKey: "withAnswer",
};
