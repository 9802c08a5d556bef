import { LineCapStyle, type PDFPage } from "pdf-lib";
import { svgPathProperties } from "svg-path-properties";
import type { GenerateOptions, Generator, ParamsPanelProps, PreviewProps, RgbFraction } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawText,
  drawTitleRow,
  finishSheetDocument,
  pageHeight,
  setupSheetDocument,
  type SheetDocument,
} from "../../framework/document";
import { pickByHash, seedOr1 } from "../../framework/random";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { dotThemes, svgDotShapes, type DotLevel, type DotTheme } from "./dotData";

export { dotThemes, svgDotShapes, type DotLevel, type DotTheme } from "./dotData";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface DotParams {
  difficulty: DotLevel;
  themeKey: string;
  count: number;
  withAnswer: boolean;
  seed: number;
  [key: string]: unknown;
}

export const dotDefaults: DotParams = {
  difficulty: "easy",
  themeKey: "random",
  count: 7,
  withAnswer: false,
  seed: 1,
};

export const dotLevels: ReadonlyArray<{ value: DotLevel; label: string; range: string }> = [
  { value: "easy", label: "简单", range: "8-15 点" },
  { value: "medium", label: "中等", range: "16-25 点" },
  { value: "hard", label: "困难", range: "26-30 点" },
];
export const dotCountRange = [1, 20] as const;

const themeByKey = new Map(dotThemes.map((t) => [t.key, t]));

/** Stored records may hold what the panel never offers; bring them into its ranges. */
export function normalizeDotParams(raw: Partial<DotParams> | null | undefined): DotParams {
  const p = { ...dotDefaults, ...(raw ?? {}) };
  const count = typeof p.count === "number" && Number.isFinite(p.count) ? Math.round(p.count) : dotDefaults.count;
  return {
    ...p,
    difficulty: dotLevels.some((l) => l.value === p.difficulty) ? p.difficulty : "easy",
    themeKey: typeof p.themeKey === "string" && themeByKey.has(p.themeKey) ? p.themeKey : "random",
    count: Math.min(dotCountRange[1], Math.max(dotCountRange[0], count)),
    withAnswer: p.withAnswer === true,
    seed: typeof p.seed === "number" && Number.isFinite(p.seed) ? Math.trunc(p.seed) : 1,
  };
}

export function dotPageCount(raw: DotParams): number {
  return Math.max(1, normalizeDotParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content: figures, themes, dot positions

export type Point = readonly [number, number];

/** Centre on the bounding box and scale the longer side to 2 (−1..1). */
export function normalizePoints(points: readonly Point[]): Point[] {
  if (points.length === 0) return [];
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const w = Math.max(...xs) - minX || 1;
  const h = Math.max(...ys) - minY || 1;
  const cx = minX + w / 2;
  const cy = minY + h / 2;
  const s = 2 / Math.max(w, h);
  return points.map(([x, y]) => [(x - cx) * s, (y - cy) * s]);
}

/** n points at equal arc length over all subpaths, the last one short of the end. */
export function samplePathPoints(d: string, n: number): Point[] {
  if (!(n >= 2)) return [];
  let path: InstanceType<typeof svgPathProperties>;
  let total: number;
  try {
    path = new svgPathProperties(d);
    total = path.getTotalLength();
  } catch {
    total = NaN;
  }
  if (!Number.isFinite(total) || total <= 0) {
    console.warn("[dot-shapes] path has zero length:", d.slice(0, 40));
    return [];
  }
  const out: Point[] = [];
  for (let r = 0; r < n; r++) {
    const pt = path!.getPointAtLength((r * total) / n);
    out.push([pt.x, pt.y]);
  }
  return normalizePoints(out);
}

const { cos, sin, PI, exp } = Math;
const range = (from: number, to: number) => Array.from({ length: Math.max(0, to - from + 1) }, (_, i) => from + i);

function circle(n: number): Point[] {
  return range(0, n - 1).map((k) => {
    const a = (2 * PI * k) / n - PI / 2;
    return [cos(a), sin(a)];
  });
}

function heart(n: number): Point[] {
  return range(0, n - 1).map((k) => {
    const a = (2 * PI * k) / n - PI / 2;
    return [(16 * sin(a) ** 3) / 17, -(13 * cos(a) - 5 * cos(2 * a) - 2 * cos(3 * a) - cos(4 * a)) / 17];
  });
}

function star(t: number): Point[] {
  return range(0, 2 * t - 1).map((k) => {
    const r = k % 2 === 0 ? 1 : 0.42;
    const th = PI / 2 - (k * PI) / t;
    return [r * cos(th), -r * sin(th)];
  });
}

function butterfly(n: number): Point[] {
  return range(0, n - 1).map((k) => {
    const a = (2 * PI * k) / n;
    const r = exp(cos(a)) - 2 * cos(4 * a) - sin(a / 12) ** 5;
    return [(r * cos(a)) / 4, (r * sin(a)) / 4];
  });
}

function crown(s: number): Point[] {
  const pts: Point[] = [[-1, 0.4], [-0.5, 0.4], [0.5, 0.4], [1, 0.4]];
  for (let i = s - 1; i >= 0; i--) {
    pts.push([(2 * i) / (s - 1) - 1, -0.7]);
    if (i > 0) pts.push([(2 * (i - 0.5)) / (s - 1) - 1, -0.1]);
  }
  return pts;
}

const ellipse = (ks: number[], angle: (k: number) => number, rx: number, ry: number, dx = 0, dy = 0): Point[] =>
  ks.map((k) => [rx * cos(angle(k)) + dx, ry * sin(angle(k)) + dy]);

const house: Point[] = [[-0.6, 0.6], [0.6, 0.6], [0.6, -0.1], [0.85, -0.1], [0, -0.85], [-0.85, -0.1], [-0.6, -0.1]];

const fish: Point[] = [
  ...ellipse(range(0, 8), (k) => PI - (k * PI) / 8, 1, 0.55),
  [0.95, -0.1], [1.35, -0.55], [1.35, 0.55], [0.95, 0.1],
  ...ellipse(range(1, 8), (k) => -PI + (k * PI) / 8, 1, 0.55),
].map(([x, y]) => [x * 0.7, y]);

const cat: Point[] = (() => {
  const ring = ellipse(range(0, 19), (k) => (2 * PI * k) / 20 - PI / 2, 0.85, 0.85);
  return [[-0.55, -0.85], [-0.35, -1], [-0.15, -0.7], [0.15, -0.7], [0.35, -1], [0.55, -0.85], ...ring.slice(1)];
})();

const rabbit: Point[] = [
  ...ellipse(range(0, 13), (k) => 0.85 * PI + (2 * PI * k) / 14, 0.55, 0.55, 0, 0.25),
  [-0.5, -0.2], [-0.55, -0.7], [-0.35, -0.95], [-0.2, -0.55], [0.2, -0.55], [0.35, -0.95], [0.55, -0.7], [0.5, -0.2],
];

const bird: Point[] = [
  ...ellipse(range(0, 11), (k) => PI + (2 * PI * k) / 12, 0.6, 0.4, 0.1),
  [-0.95, -0.25], [-1.05, 0], [-0.95, 0.25],
  ...ellipse(range(0, 4), (k) => PI / 2 + (2 * PI * k) / 5, 0.25, 0.25, 0.6, -0.3),
  [0.95, -0.2], [0.85, -0.05], [0.3, 0.05], [-0.05, -0.15],
];

const turtle: Point[] = [
  [0.95, -0.05], [1.05, 0.05], [0.95, 0.2], [0.75, 0.15], [0.55, 0.5], [0.7, 0.65], [0.45, 0.55], [-0.45, 0.55], [-0.7, 0.65],
  [-0.55, 0.5], [-0.85, 0.15], [-1, 0.05], [-0.85, -0.05], [-0.55, -0.5], [-0.7, -0.65], [-0.45, -0.55], [0.45, -0.55],
  [0.7, -0.65], [0.55, -0.5],
  ...ellipse(range(1, 10), (k) => (PI * k) / 11, 0.7, 0.45, 0, -0.05),
];

const dog: Point[] = [
  ...ellipse(range(0, 9), (k) => (PI * k) / 9, 0.6, 0.55, 0, 0.1),
  [0.6, -0.05], [0.75, -0.4], [0.55, -0.65], [0.35, -0.4],
  ...ellipse(range(0, 4), (k) => PI + (PI * k) / 5, 0.45, 0.35, 0, -0.35),
  [-0.35, -0.4], [-0.55, -0.65], [-0.75, -0.4], [-0.6, -0.05], [-0.08, 0.45], [0, 0.55], [0.08, 0.45], [-0.12, 0.55],
  [-0.05, 0.7], [0.05, 0.7], [0.12, 0.55],
];

const car: Point[] = [
  ...ellipse(range(0, 5), (k) => (2 * PI * k) / 6 + PI / 2, 0.18, 0.18, -0.5, 0.55),
  [-0.95, 0.4], [-0.95, 0.05], [-0.6, 0.05], [-0.5, -0.35], [0.3, -0.35], [0.4, 0.05], [0.95, 0.05], [0.95, 0.4],
  ...ellipse(range(0, 5), (k) => (2 * PI * k) / 6 + PI / 2, 0.18, 0.18, 0.5, 0.55),
  [0.95, 0.6], [-0.95, 0.6],
];

const tree: Point[] = [
  ...range(0, 19).map((k): Point => {
    const a = PI + (PI * k) / 19;
    const r = 0.7 + 0.08 * sin(1.7 * k);
    return [r * cos(a), r * sin(a) - 0.15];
  }),
  [0.18, 0.55], [0.18, 0.95], [-0.18, 0.95], [-0.18, 0.55],
];

const whale: Point[] = [
  ...ellipse(range(0, 9), (k) => PI - (0.85 * PI * k) / 9, 0.85, 0.4, 0, -0.05),
  [0.55, -0.55], [0.45, -0.85], [0.35, -0.55], [0.95, -0.1], [1, 0.05], [0.95, 0.2],
  ...ellipse(range(0, 9), (k) => (0.85 * PI * k) / 9, 0.85, 0.4, 0, 0.25),
  [-1, 0.05], [-1.15, -0.25], [-0.95, -0.05], [-1.05, 0.3],
];

export interface DotShape {
  name: string;
  build: (points: number) => Point[];
}

const fixed = (name: string, pts: readonly Point[]): DotShape => ({ name, build: () => pts.slice() });

/** Figure key → its name and builder; builders work with y downwards. */
export const dotShapes: Readonly<Record<string, DotShape>> = {
  circle: { name: "圆圈", build: (n = 20) => circle(n) },
  heart: { name: "爱心", build: (n = 24) => heart(n) },
  star: { name: "五角星", build: (t = 5) => star(t) },
  butterfly: { name: "蝴蝶", build: (n = 24) => butterfly(n) },
  crown: { name: "王冠", build: (s = 5) => crown(s) },
  house: fixed("小房子", house),
  fish: fixed("小鱼", fish),
  cat: fixed("小猫脸", cat),
  rabbit: fixed("小兔", rabbit),
  bird: fixed("小鸟", bird),
  turtle: fixed("乌龟", turtle),
  dog: fixed("小狗", dog),
  car: fixed("汽车", car),
  tree: fixed("大树", tree),
  whale: fixed("鲸鱼", whale),
  ...Object.fromEntries(svgDotShapes.map((s) => [s.key, { name: s.name, build: (n: number) => samplePathPoints(s.d, n) }])),
};

export function dotThemesOf(level: DotLevel): DotTheme[] {
  return dotThemes.filter((t) => t.level === level);
}

export function pickDotTheme(hash: number, level: DotLevel): DotTheme {
  const list = dotThemesOf(level);
  return list.length > 0 ? pickByHash(hash, list) : dotThemes[0]!;
}

/** The theme of every page; a fixed theme key wins over the seed. */
export function dotPageThemes(raw: DotParams): DotTheme[] {
  const p = normalizeDotParams(raw);
  const chosen = p.themeKey !== "random" ? themeByKey.get(p.themeKey) : undefined;
  return range(0, p.count - 1).map((i) => chosen ?? pickDotTheme(seedOr1(p.seed) * 37 + i * 101, p.difficulty));
}

export const DOT_BOX = { x: 60, y: 145, w: 475, h: 527 } as const;
const FIT = 0.85;

/** Scale and centre page-space points (y up) into the dot box. */
export function fitDots(points: readonly Point[]): Point[] {
  if (points.length === 0) return [];
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const spanX = Math.max(...xs) - minX || 1;
  const spanY = Math.max(...ys) - minY || 1;
  const cx = minX + spanX / 2;
  const cy = minY + spanY / 2;
  const s = Math.min(DOT_BOX.w / spanX, DOT_BOX.h / spanY) * FIT;
  return points.map(([x, y]) => [DOT_BOX.x + DOT_BOX.w / 2 - cx * s + x * s, DOT_BOX.y + DOT_BOX.h / 2 - cy * s + y * s]);
}

export interface DotPage {
  theme: DotTheme;
  /** Dot k is dots[k - 1], in page points. */
  dots: Point[];
}

export function makeDotPage(raw: DotParams, pageIndex: number): DotPage {
  const theme = dotPageThemes(raw)[pageIndex] ?? dotPageThemes(raw)[0]!;
  const shape = dotShapes[theme.shapeKey];
  const built = shape ? shape.build(theme.points) : [];
  return { theme, dots: fitDots(built.map(([x, y]) => [x, -y])) };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = pageHeight - 110;
const TITLE_PICTURE = 32;
const SUBTITLE_BASELINE = 704;
const BRAND_BASELINE = 55;
const AUTHOR_BASELINE = 40;
const DOT_RADIUS = 3;
const NUMBER_SIZE = 11;
const LINE_WIDTH = 1.8;
const dotInk: RgbFraction = [0.16, 0.16, 0.16];
const numberInk: RgbFraction = [0.08, 0.24, 0.63];
const answerInk: RgbFraction = [0.86, 0.15, 0.15];

function drawDots(sheet: SheetDocument, page: PDFPage, dots: readonly Point[], withAnswer: boolean): void {
  if (withAnswer && dots.length > 1) {
    dots.forEach(([x, y], k) => {
      const [nx, ny] = dots[(k + 1) % dots.length]!;
      page.drawLine({ start: { x, y }, end: { x: nx, y: ny }, thickness: LINE_WIDTH, color: color(answerInk), lineCap: LineCapStyle.Round });
    });
  }
  dots.forEach(([x, y], k) => {
    page.drawCircle({ x, y, size: DOT_RADIUS, color: color(dotInk) });
    drawText(page, String(k + 1), x + 6, y + 5, { font: sheet.fonts.bold, size: NUMBER_SIZE, color: numberInk });
  });
}

// Helvetica has no arrows, so the fallback spells the order out.
const englishSubtitle = "Connect 1 - 2 - 3 ... in order";

export async function generateDotPdf(raw: DotParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeDotParams(raw);
  const { withAnswer } = params;
  const imageKeys = dotThemes.flatMap((t) => [t.start, t.end, ...t.ambient]);
  const sheet = await setupSheetDocument({
    tag: "dot",
    params: raw,
    options,
    imageKeys,
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[dot] embed_emoji_failed emoji=${key}`,
  });
  const { cjk } = sheet.fonts;
  const pages = dotPageCount(params);
  for (let i = 0; i < pages; i++) {
    const { theme, dots } = makeDotPage(params, i);
    const page = addSheetPage(sheet);
    await drawPageFrame(sheet, page, theme);
    await drawTitleRow(sheet, page, theme, {
      cjkText: theme.title,
      englishText: "Connect the Dots",
      baseline: TITLE_BASELINE,
      pictureSize: TITLE_PICTURE,
      decorate: true,
    });
    await drawSubtitleRow(sheet, page, theme, {
      left: cjk ? (withAnswer ? "答案版（红色为参考连线）" : "用笔把 1 → 2 → 3 …… 连起来") : withAnswer ? "Answer (red lines)" : englishSubtitle,
      right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
      baseline: SUBTITLE_BASELINE,
      decorate: true,
    });
    drawDots(sheet, page, dots, withAnswer);
    await drawFooterCaption(
      sheet,
      page,
      theme,
      withAnswer ? "答案版（红色为参考连线）" : "猜一猜，连完是什么？",
      withAnswer ? "Answer Key" : "Guess what it is when finished!",
      true,
    );
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood", BRAND_BASELINE, AUTHOR_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

/** The number of dots a theme's figure shows. */
export function dotCountOf(theme: DotTheme): number {
  return dotShapes[theme.shapeKey]?.build(theme.points).length ?? 0;
}

export function DotParamsPanel({ params, onChange }: ParamsPanelProps<DotParams>) {
  const p = normalizeDotParams(params);
  const set = (patch: Partial<DotParams>) => onChange({ ...params, ...patch });
  const themes = dotThemesOf(p.difficulty);
  return (
    <PanelStack>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={3}
          value={p.difficulty}
          onSelect={(difficulty) => set({ difficulty, themeKey: "random" })}
          options={dotLevels.map((l) => ({ value: l.value, label: l.label, sub: l.range }))}
        />
      </div>
      <div>
        <SectionLabel>
          主题<span className="font-normal">（当前难度共 {themes.length} 个）</span>
        </SectionLabel>
        <OptionChips
          columns={3}
          value={p.themeKey}
          onSelect={(themeKey) => set({ themeKey })}
          options={[
            { value: "random", label: "随机混合" },
            ...themes.map((t) => ({ value: t.key, label: t.title, sub: `${t.points} 点` })),
          ]}
        />
      </div>
      <CountSlider value={p.count} min={dotCountRange[0]} max={dotCountRange[1]} onChange={(count) => set({ count })} />
    </PanelStack>
  );
}

export function DotPreview({ params, page }: PreviewProps<DotParams>) {
  return <PdfPreview generatePdf={generateDotPdf} params={params} page={page} />;
}

export const dotGenerator: Generator<DotParams> = {
  code: "dot",
  title: "连点成图",
  defaultParams: dotDefaults,
  ParamsPanel: DotParamsPanel,
  Preview: DotPreview,
  getPageCount: dotPageCount,
  generatePdf: generateDotPdf,
  answerKey: "withAnswer",
};
