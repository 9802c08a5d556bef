import type { GenerateOptions, Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { finishSheetDocument, themeInk } from "../../framework/document";
import { type CountPick } from "../../framework/countTopics";
import { mulberry32, poolWindow, shuffle } from "../../framework/random";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import {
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
  smallestPoolSize,
  startSkeletonPage,
  storedCountCap,
  TopicChips,
  topicPoolSize,
  type SkeletonPage,
} from "./pictureRowSkeleton";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface MatchByQuantityParams {
  topic: string;
  rows: number;
  maxCount: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const matchByQuantityDefaults: MatchByQuantityParams = {
  topic: "random",
  rows: 5,
  maxCount: 7,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const rowChoices = [4, 5, 6] as const;
export const maxCountChoices = [5, 7, 9] as const;

export function matchByQuantityLimit(topic: string, rows: number): number {
  return Math.max(1, Math.ceil(topicPoolSize(topic, smallestPoolSize) / (rows * 2)));
}

/**
 * Rows a page shows: with more rows than counts (6 rows up to 5) the last pair of boxes would
 * both be empty and the answer would join two empty boxes, so the page shows one row per count.
 */
export function matchByQuantityRows(p: Pick<MatchByQuantityParams, "rows" | "maxCount">): number {
  return Math.min(p.rows, p.maxCount);
}

export function normalizeMatchByQuantityParams(raw: Partial<MatchByQuantityParams> | null | undefined): MatchByQuantityParams {
  const p = { ...matchByQuantityDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, rowChoices, matchByQuantityDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, maxCountChoices, matchByQuantityDefaults.maxCount),
    count: clampCount(p.count, matchByQuantityDefaults.count, storedCountCap),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

// ---------------------------------------------------------------------------
// 2. Content

export interface MatchByQuantityPage {
  left: CountPick[];
  right: CountPick[];
  /** Left row → the right row with the same count. */
  match: number[];
}

export function buildMatchByQuantityPage(raw: MatchByQuantityParams, page: number): MatchByQuantityPage {
  const params = normalizeMatchByQuantityParams(raw);
  const { maxCount } = params;
  const rows = matchByQuantityRows(params);
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  const counts = shuffle(
    Array.from({ length: maxCount }, (_, i) => i + 1),
    g,
  ).slice(0, rows);
  const keys = poolWindow(topic.pool, rows * 2, seed, page);
  const countOf = (j: number) => counts[j]!;
  const left = Array.from({ length: rows }, (_, j) => ({ slug: keys[j]!, count: countOf(j) }));
  const a = nonIdentityPermutation(rows, g);
  const right: CountPick[] = [];
  const match: number[] = new Array(rows).fill(0);
  for (let b = 0; b < rows; b++) {
    right.push({ slug: keys[rows + b]!, count: countOf(a[b]!) });
    match[a[b]!] = b;
  }
  return { left, right, match };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 732;
const TITLE_SIZE = 24;
const TITLE_PICTURE = 34;
const ROW_GAP = 6;
const LEFT_X = 60;
const RIGHT_X = 360;
const BOX_WIDTH = 175;
const LEFT_DOT_X = 245;
const RIGHT_DOT_X = 350;

/** The pages the slider offers, so that panel, caption and document agree. */
export function matchByQuantityPageCount(raw: MatchByQuantityParams): number {
  const p = normalizeMatchByQuantityParams(raw);
  return Math.max(1, Math.min(p.count, matchByQuantityLimit(p.topic, matchByQuantityRows(p))));
}

export async function generateMatchByQuantityPdf(raw: MatchByQuantityParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeMatchByQuantityParams(raw);
  const sheet = await setupSkeletonDocument("match-by-quantity", raw, options);
  const pages = matchByQuantityPageCount(params);
  for (let i = 0; i < pages; i++) {
    const content = buildMatchByQuantityPage(params, i);
    const theme = frameTheme(params.seed, i, params.topic);
    const layout: SkeletonPage = {
      title: { cjk: "量与量的对应", english: "Match Quantity" },
      titleSize: TITLE_SIZE,
      titlePicture: TITLE_PICTURE,
      titleBaseline: TITLE_BASELINE,
      instruction: { cjk: "把数量一样多的两组连在一起", english: "Connect equal quantities" },
      pageIndex: i,
      pageCount: pages,
      footer: params.withAnswer
        ? { cjk: "答案版（灰线为参考连线）", english: "Answer key" }
        : { cjk: "看一看，把数量一样多的两组连起来吧！", english: "Connect groups with the same quantity." },
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, layout);
    const rows = matchByQuantityRows(params);
    const boxes = rowBoxes(rows, ROW_GAP);
    const style = { ink: themeInk(theme, 0.22), heightShare: 0.78, maxSize: 34 };
    for (let r = 0; r < rows; r++) {
      const { y, height, middle } = boxes[r]!;
      const l = content.left[r]!;
      const rt = content.right[r]!;
      drawPictureBox(page, LEFT_X, y, BOX_WIDTH, height, l.count, await sheet.image(l.slug), style);
      drawPictureBox(page, RIGHT_X, y, BOX_WIDTH, height, rt.count, await sheet.image(rt.slug), style);
      drawConnectionDot(page, LEFT_DOT_X, middle, theme);
      drawConnectionDot(page, RIGHT_DOT_X, middle, theme);
    }
    if (params.withAnswer) {
      content.match.forEach((b, j) => drawAnswerLine(page, LEFT_DOT_X, boxes[j]!.middle, RIGHT_DOT_X, boxes[b]!.middle));
    }
    await finishSkeletonPage(sheet, page, theme, layout);
  }
  return finishSheetDocument(sheet, options);
}

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function MatchByQuantityParamsPanel({ params, onChange }: ParamsPanelProps<MatchByQuantityParams>) {
  const set = (patch: Partial<MatchByQuantityParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={rowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips label="数量上限" value={params.maxCount} values={maxCountChoices} text={(n) => `1~${n}`} onSelect={(maxCount) => set({ maxCount })} />
      <PageCountSlider
        count={params.count}
        limit={matchByQuantityLimit(params.topic, matchByQuantityRows(params))}
        perPage={matchByQuantityRows(params)}
        unit="行"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function MatchByQuantityPreview({ params, page }: PreviewProps<MatchByQuantityParams>) {
  return <PdfPreview code="match-by-quantity" generatePdf={generateMatchByQuantityPdf} params={params} page={page} />;
}

export const matchByQuantityGenerator: Generator<MatchByQuantityParams> = {
  code: "match-by-quantity",
  title: "量与量的对应",
  defaultParams: matchByQuantityDefaults,
  ParamsPanel: MatchByQuantityParamsPanel,
  Preview: MatchByQuantityPreview,
  getPageCount: matchByQuantityPageCount,
  generatePdf: generateMatchByQuantityPdf,
  answerKey: "withAnswer",
};
