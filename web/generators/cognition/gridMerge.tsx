import type { GenerateOptions, Generator, ParamsPanelProps, PreviewProps, RgbFraction } from "../../framework/contract";
import { color, drawText, finishSheetDocument, pageWidth, subtitleGrey, themeInk } from "../../framework/document";
import type { PDFPage } from "pdf-lib";
import { mulberry32, shuffle } from "../../framework/random";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";
import { PdfPreview } from "../../framework/PdfPreview";
import {
  clampChoice,
  clampCount,
  clampSeed,
  clampTopic,
  DecorateToggle,
  finishSkeletonPage,
  frameTheme,
  NumberChips,
  pageSeed,
  rowBoxes,
  setupSkeletonDocument,
  startSkeletonPage,
  storedCountCap,
  TopicChips,
  type SkeletonPage,
} from "./pictureRowSkeleton";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface GridMergeParams {
  topic: string;
  color: string;
  rows: number;
  count: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const gridMergeDefaults: GridMergeParams = {
  topic: "random",
  color: "orange",
  rows: 5,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const gridMergeColors: Readonly<Record<string, RgbFraction>> = {
  orange: [0.965, 0.486, 0.231],
  blue: [0.31, 0.604, 0.851],
  purple: [0.612, 0.404, 0.722],
  green: [0.298, 0.725, 0.443],
  pink: [0.949, 0.498, 0.643],
};

export const gridMergeColorLabels: Readonly<Record<string, string>> = {
  orange: "橙色",
  blue: "蓝色",
  purple: "紫色",
  green: "绿色",
  pink: "粉色",
};

export const gridMergeRowChoices = [4, 5, 6] as const;

/** The slider's end: min(20, rows²). */
export function gridMergeLimit(rows: number): number {
  return Math.min(20, rows * rows);
}

export function normalizeGridMergeParams(raw: Partial<GridMergeParams> | null | undefined): GridMergeParams {
  const p = { ...gridMergeDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    color: typeof p.color === "string" && Object.prototype.hasOwnProperty.call(gridMergeColors, p.color) ? p.color : gridMergeDefaults.color,
    rows: clampChoice(p.rows, gridMergeRowChoices, gridMergeDefaults.rows),
    // A count stored above the slider's end still makes its pages.
    count: clampCount(p.count, gridMergeDefaults.count, storedCountCap),
    withAnswer: p.withAnswer === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function gridMergePageCount(raw: GridMergeParams): number {
  return Math.max(1, normalizeGridMergeParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface GridMergeRow {
  a: boolean[];
  b: boolean[];
  merged: boolean[];
}

const cellsOf = (picked: number[]) => Array.from({ length: 9 }, (_, c) => picked.includes(c));
const allCells = Array.from({ length: 9 }, (_, c) => c);

export function buildGridMergePage(raw: GridMergeParams, page: number): GridMergeRow[] {
  const params = normalizeGridMergeParams(raw);
  const g = mulberry32(pageSeed(params.seed, page));
  return Array.from({ length: params.rows }, () => {
    const na = 2 + Math.floor(g() * 3);
    const nb = 2 + Math.floor(g() * 3);
    const a = cellsOf(shuffle(allCells, g).slice(0, na));
    const b = cellsOf(shuffle(allCells, g).slice(0, nb));
    return { a, b, merged: a.map((v, c) => v || b[c]!) };
  });
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const ROW_GAP = 12;
const GRID_MAX = 90;
const GRID_SHARE = 0.92;
const SLOT_GAP = 8;
const SIGN_SLOT = 16;
const SIGN_SIZE = 18;

export interface GridMergeRowLayout {
  /** Left edges of the three grids. */
  grids: [number, number, number];
  /** Left edges of the "+" and "=" slots. */
  signs: [number, number];
  bottom: number;
  side: number;
}

export function gridMergeRowLayout(rows: number): GridMergeRowLayout[] {
  return rowBoxes(rows, ROW_GAP).map(({ y, height }) => {
    const G = Math.min(GRID_SHARE * height, GRID_MAX);
    const x0 = (pageWidth - (3 * G + 4 * SLOT_GAP + 2 * SIGN_SLOT)) / 2;
    const step = G + 2 * SLOT_GAP + SIGN_SLOT;
    return {
      grids: [x0, x0 + step, x0 + 2 * step],
      signs: [x0 + G + SLOT_GAP, x0 + step + G + SLOT_GAP],
      bottom: y + (height - G) / 2,
      side: G,
    };
  });
}

function drawGrid(page: PDFPage, x: number, y: number, G: number, cells: boolean[] | null, fill: RgbFraction, ink: RgbFraction): void {
  const q = G / 3;
  if (cells) {
    cells.forEach((on, c) => {
      if (on) page.drawRectangle({ x: x + (c % 3) * q, y: y + G - (Math.floor(c / 3) + 1) * q, width: q, height: q, color: color(fill) });
    });
  }
  for (let k = 0; k <= 3; k++) {
    page.drawLine({ start: { x: x + k * q, y }, end: { x: x + k * q, y: y + G }, thickness: 0.8, color: color(ink) });
    page.drawLine({ start: { x, y: y + k * q }, end: { x: x + G, y: y + k * q }, thickness: 0.8, color: color(ink) });
  }
}

export async function generateGridMergePdf(raw: GridMergeParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeGridMergeParams(raw);
  const sheet = await setupSkeletonDocument("grid-merge", raw, options);
  const pages = gridMergePageCount(params);
  const layout = gridMergeRowLayout(params.rows);
  const fill = gridMergeColors[params.color]!;
  for (let i = 0; i < pages; i++) {
    const rows = buildGridMergePage(params, i);
    const theme = frameTheme(params.seed, i, params.topic);
    const frame: SkeletonPage = {
      title: { cjk: "方 格 推 理", english: "Grid Merge" },
      titleSize: 26,
      titlePicture: TITLE_PICTURE,
      titleBaseline: TITLE_BASELINE,
      instruction: { cjk: "把左右两个网格合并起来，在第三个网格涂色", english: "Merge two grids" },
      pageIndex: i,
      pageCount: pages,
      footer: params.withAnswer
        ? { cjk: "答案版（第三个网格已填合并结果）", english: "Answer key" }
        : { cjk: "把左右两个网格的彩格合在一起，在第三个网格涂出来！", english: "Color the merged grid." },
      decorate: params.decorate,
    };
    const page = await startSkeletonPage(sheet, theme, frame);
    const ink = themeInk(theme, 0.36);
    const bold = sheet.fonts.bold;
    rows.forEach((row, r) => {
      const at = layout[r]!;
      const G = at.side;
      drawGrid(page, at.grids[0], at.bottom, G, row.a, fill, ink);
      drawGrid(page, at.grids[1], at.bottom, G, row.b, fill, ink);
      drawGrid(page, at.grids[2], at.bottom, G, params.withAnswer ? row.merged : null, fill, ink);
      ["+", "="].forEach((sign, s) => {
        drawText(page, sign, at.signs[s]!, at.bottom + G / 2 - 9, { font: bold, size: SIGN_SIZE, color: subtitleGrey });
      });
    });
    await finishSkeletonPage(sheet, page, theme, frame);
  }
  return finishSheetDocument(sheet, options);
}

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function GridMergeParamsPanel({ params, onChange }: ParamsPanelProps<GridMergeParams>) {
  const set = (patch: Partial<GridMergeParams>) => onChange({ ...params, ...patch });
  const limit = gridMergeLimit(params.rows);
  const shown = Math.min(Math.max(1, params.count), limit);
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>填色</SectionLabel>
        <OptionChips
          columns={5}
          value={params.color}
          onSelect={(c) => set({ color: c })}
          options={Object.keys(gridMergeColors).map((k) => ({ value: k, label: gridMergeColorLabels[k]! }))}
        />
      </div>
      <NumberChips label="每页行数" value={params.rows} values={gridMergeRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <div>
        <div className="mb-1 flex items-center justify-between">
          <span className="text-xs font-medium text-[#6B7280]">页数 / 最多{limit}页</span>
          <span className="text-xs font-semibold text-[#3B82F6]">{params.count} 页</span>
        </div>
        <input
          type="range"
          className="w-full accent-[#3B82F6]"
          min={1}
          max={limit}
          value={shown}
          onChange={(e) => set({ count: Number(e.target.value) })}
        />
        <div className="mt-1.5">
          <PageCountCaption pages={params.count} perPage={params.rows} unit="题" />
        </div>
      </div>
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function GridMergePreview({ params, page }: PreviewProps<GridMergeParams>) {
  return <PdfPreview code="grid-merge" generatePdf={generateGridMergePdf} params={params} page={page} />;
}

export const gridMergeGenerator: Generator<GridMergeParams> = {
  code: "grid-merge",
  title: "方格推理",
  defaultParams: gridMergeDefaults,
  ParamsPanel: GridMergeParamsPanel,
  Preview: GridMergePreview,
  getPageCount: gridMergePageCount,
  generatePdf: generateGridMergePdf,
  answerKey: "withAnswer",
};
