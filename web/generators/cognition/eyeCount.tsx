import type { GenerateOptions, Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { color, drawText, finishSheetDocument, pageWidth, themeInk, titleInk } from "../../framework/document";
import { drawAnswerEllipse } from "../../framework/countTopics";
import { mulberry32, poolWindow, randInt, shuffle } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import {
  allKeysCount,
  clampChoice,
  clampCount,
  clampSeed,
  clampTopic,
  DecorateToggle,
  drawPictureBox,
  finishSkeletonPage,
  frameTheme,
  NumberChips,
  PageCountSlider,
  pageSeed,
  rowBoxes,
  setupSkeletonDocument,
  startSkeletonPage,
  TopicChips,
  topicPoolSize,
  type SkeletonPage,
} from "./pictureRowSkeleton";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface EyeCountParams {
  topic: string;
  rows: number;
  maxCount: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const eyeCountDefaults: EyeCountParams = {
  topic: "random",
  rows: 8,
  maxCount: 7,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const eyeCountRowChoices = [6, 8, 10] as const;
export const eyeCountMaxChoices = [5, 7, 9] as const;

export function eyeCountLimit(topic: string, rows: number): number {
  return Math.ceil(topicPoolSize(topic, allKeysCount) / rows);
}

export function normalizeEyeCountParams(raw: Partial<EyeCountParams> | null | undefined): EyeCountParams {
  const p = { ...eyeCountDefaults, ...(raw ?? {}) };
  const topic = clampTopic(p.topic);
  const rows = clampChoice(p.rows, eyeCountRowChoices, eyeCountDefaults.rows);
  return {
    ...p,
    topic,
    rows,
    maxCount: clampChoice(p.maxCount, eyeCountMaxChoices, eyeCountDefaults.maxCount),
    count: clampCount(p.count, eyeCountDefaults.count, eyeCountLimit(topic, rows)),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function eyeCountPageCount(raw: EyeCountParams): number {
  const p = normalizeEyeCountParams(raw);
  return Math.max(1, Math.min(p.count, eyeCountLimit(p.topic, p.rows)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface EyeCountRow {
  slug: string;
  count: number;
  choices: number[];
  answerIndex: number;
}

export function buildEyeCountPage(raw: EyeCountParams, page: number): EyeCountRow[] {
  const params = normalizeEyeCountParams(raw);
  const seed = pageSeed(params.seed, page);
  const g = mulberry32(seed);
  const topic = frameTheme(params.seed, page, params.topic);
  return poolWindow(topic.pool, params.rows, seed, page).map((slug) => {
    const x = randInt(g, 1, params.maxCount);
    const candidates = [x - 2, x - 1, x + 1, x + 2].filter((v) => v >= 1);
    const [d1, d2] = shuffle(candidates, g);
    const choices = shuffle([x, d1!, d2!], g);
    return { slug, count: x, choices, answerIndex: choices.indexOf(x) };
  });
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const ROW_GAP = 4;
const BOX_X = 56;
const BLOCK_RIGHT_MARGIN = 56;
const BLOCK_GAP = 18;
const CIRCLE_SPACING = 8;

export interface EyeCountRowLayout {
  y: number;
  height: number;
  middle: number;
  radius: number;
  blockStart: number;
  boxWidth: number;
  /** Centre x of each choice circle. */
  circles: number[];
}

export function eyeCountRowLayout(rows: number): EyeCountRowLayout[] {
  return rowBoxes(rows, ROW_GAP).map(({ y, height, middle }) => {
    const radius = Math.min(15, height * 0.42);
    const blockStart = pageWidth - BLOCK_RIGHT_MARGIN - (6 * radius + 2 * CIRCLE_SPACING);
    const circles = [0, 1, 2].map((c) => blockStart + radius + c * (2 * radius + CIRCLE_SPACING));
    return { y, height, middle, radius, blockStart, boxWidth: blockStart - BLOCK_GAP - BOX_X, circles };
  });
}

export async function generateEyeCountPdf(raw: EyeCountParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeEyeCountParams(raw);
  const sheet = await setupSkeletonDocument("eye-count", raw, options);
  const pages = eyeCountPageCount(params);
  const layout = eyeCountRowLayout(params.rows);
  for (let i = 0; i < pages; i++) {
    const rows = buildEyeCountPage(params, i);
    const theme = frameTheme(params.seed, i, params.topic);
    const frame: SkeletonPage = {
      title: { cjk: "眼 识 数", english: "How Many?" },
      titleSize: 26,
      titlePicture: TITLE_PICTURE,
      titleBaseline: TITLE_BASELINE,
      instruction: { cjk: "数一数，圈出正确的数字", english: "Count and circle" },
      pageIndex: i,
      pageCount: pages,
      footer: params.withAnswer
        ? { cjk: "答案版（红圈为正确数字）", english: "Answer key" }
        : { cjk: "数一数每行有几个，把正确的数字圈起来！", english: "Circle the correct number." },
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, frame);
    const style = { ink: themeInk(theme, 0.22), borderWidth: 0.8, heightShare: 0.78, maxSize: 28 };
    const bold = sheet.fonts.bold;
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r]!;
      const at = layout[r]!;
      const picture = await sheet.image(row.slug);
      drawPictureBox(page, BOX_X, at.y, at.boxWidth, at.height, row.count, picture, style);
      const size = 0.95 * at.radius;
      row.choices.forEach((n, c) => {
        const cx = at.circles[c]!;
        page.drawCircle({ x: cx, y: at.middle, size: at.radius, borderColor: color(themeInk(theme, 0.3)), borderWidth: 1.2 });
        const text = String(n);
        drawText(page, text, cx - textWidth(bold, text, size) / 2, at.middle - 0.36 * size, { font: bold, size, color: titleInk });
      });
      // An empty box has no count to ring.
      if (params.withAnswer && picture) {
        drawAnswerEllipse(page, at.circles[row.answerIndex]!, at.middle, at.radius + 4, at.radius + 4, 1.6);
      }
    }
    await finishSkeletonPage(sheet, page, theme, frame);
  }
  return finishSheetDocument(sheet, options);
}

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function EyeCountParamsPanel({ params, onChange }: ParamsPanelProps<EyeCountParams>) {
  const set = (patch: Partial<EyeCountParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={eyeCountRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips label="数量上限" value={params.maxCount} values={eyeCountMaxChoices} text={(n) => `1~${n}`} onSelect={(maxCount) => set({ maxCount })} />
      <PageCountSlider
        count={params.count}
        limit={eyeCountLimit(params.topic, params.rows)}
        perPage={params.rows}
        unit="题"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function EyeCountPreview({ params, page }: PreviewProps<EyeCountParams>) {
  return <PdfPreview code="eye-count" generatePdf={generateEyeCountPdf} params={params} page={page} />;
}

export const eyeCountGenerator: Generator<EyeCountParams> = {
  code: "eye-count",
  title: "眼识数",
  defaultParams: eyeCountDefaults,
  ParamsPanel: EyeCountParamsPanel,
  Preview: EyeCountPreview,
  getPageCount: eyeCountPageCount,
  generatePdf: generateEyeCountPdf,
  answerKey: "withAnswer",
};
