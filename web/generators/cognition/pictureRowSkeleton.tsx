import { LineCapStyle, type PDFImage, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, RgbFraction } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  pageHeight,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { allCountTopicImageKeys, countTopicKeys, countTopicLabels, countTopicRows, pickCountTopic } from "../../framework/countTopics";
import type { CountTopicRow } from "../../framework/countTopicsData";
import { pageSeed, seedOr1, shuffle, type Rng } from "../../framework/random";
import { CountSlider, OptionChips, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";

// The page every picture-row sheet stands on: frame, title row, subtitle row, a stack of
// rows between y 110 and 674, footer caption and brand line. Sheets pass their numbers.

export const ROWS_TOP = pageHeight - 168;
export const ROWS_BOTTOM = 110;
export const ROWS_HEIGHT = ROWS_TOP - ROWS_BOTTOM;
export const SUBTITLE_BASELINE = pageHeight - 138;
export const BRAND_ENGLISH = "Mirelo";
export const lineGrey: RgbFraction = [0.38, 0.4, 0.45];

export { pageSeed };

/** The hash of the frame theme; exact integer arithmetic, reduced only by the pick. */
export function pageTopicHash(seed: unknown, page: number): number {
  return pageSeed(seed, page) * 37 + page * 101;
}

export function frameTheme(seed: unknown, page: number, topic: string): CountTopicRow {
  return pickCountTopic(pageTopicHash(seed, page), topic);
}

/** Size of the topic's pool; for "random" the given stand-in. */
export function topicPoolSize(topic: string, randomSize: number): number {
  if (topic === "random") return randomSize;
  return countTopicRows.find((t) => t.key === topic)?.pool.length ?? randomSize;
}

/** The first smallest pool of the catalogue (13 keys). */
export const smallestPoolSize = Math.min(...countTopicRows.map((t) => t.pool.length));
export const allKeysCount = allCountTopicImageKeys().length;

export interface RowBox {
  /** Bottom edge. */
  y: number;
  height: number;
  middle: number;
}

/** Rows top first, each h high with gap between them, filling the rows area. */
export function rowBoxes(rows: number, gap: number): RowBox[] {
  const h = (ROWS_HEIGHT - gap * (rows - 1)) / rows;
  return Array.from({ length: rows }, (_, r) => {
    const y = ROWS_TOP - h - r * (h + gap);
    return { y, height: h, middle: y + h / 2 };
  });
}

/** Shuffles 0..n−1 until it is not the identity, 13 shuffles at most (or as given); the last one stands. */
export function nonIdentityPermutation(n: number, rng: Rng, maxShuffles = 13): number[] {
  const base = Array.from({ length: n }, (_, i) => i);
  let out = base;
  for (let k = 0; k < maxShuffles; k++) {
    out = shuffle(base, rng);
    if (out.some((v, i) => v !== i)) break;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Stored params

/** A stored topic that is no longer offered (or never was) falls back to "random". */
export function clampTopic(value: unknown): string {
  return typeof value === "string" && (value === "random" || countTopicKeys.includes(value)) ? value : "random";
}

/** A value of the offered set, else the nearest one, else the fallback. */
export function clampChoice(value: unknown, offered: readonly number[], fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  if (offered.includes(value)) return value;
  return offered.reduce((best, v) => (Math.abs(v - value) < Math.abs(best - value) ? v : best), offered[0]!);
}

/** Cap on a stored page count where the sheet makes as many pages as stored. */
export const storedCountCap = 100;

export function clampCount(value: unknown, fallback: number, max: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(Math.max(1, max), Math.max(1, n));
}

export function clampSeed(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 1;
}

// ---------------------------------------------------------------------------
// Document and page

export function setupSkeletonDocument(tag: string, params: unknown, options: GenerateOptions): Promise<SheetDocument> {
  return setupSheetDocument({ tag, params, options, imageKeys: allCountTopicImageKeys() });
}

export interface SkeletonText {
  cjk: string;
  english: string;
}

export interface SkeletonPage {
  title: SkeletonText;
  titleSize: number;
  titlePicture: number;
  titleBaseline: number;
  instruction: SkeletonText;
  /** 0-based. */
  pageIndex: number;
  pageCount: number;
  footer: SkeletonText;
  decorate: boolean;
}

/** Adds a page with frame, title and subtitle rows; the caller draws the rows, then calls finishSkeletonPage. */
export async function startSkeletonPage(sheet: SheetDocument, theme: PageTheme, o: SkeletonPage): Promise<PDFPage> {
  const page = addSheetPage(sheet);
  const cjk = sheet.fonts.cjk !== null;
  if (o.decorate) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, {
    cjkText: o.title.cjk,
    englishText: o.title.english,
    baseline: o.titleBaseline,
    pictureSize: o.titlePicture,
    size: o.titleSize,
    decorate: o.decorate,
  });
  const n = o.pageIndex + 1;
  await drawSubtitleRow(sheet, page, theme, {
    left: cjk ? o.instruction.cjk : o.instruction.english,
    right: cjk ? `第 ${n} / ${o.pageCount} 页` : `Page ${n} / ${o.pageCount}`,
    baseline: SUBTITLE_BASELINE,
    decorate: o.decorate,
  });
  return page;
}

export async function finishSkeletonPage(sheet: SheetDocument, page: PDFPage, theme: PageTheme, o: SkeletonPage): Promise<void> {
  await drawFooterCaption(sheet, page, theme, o.footer.cjk, o.footer.english, o.decorate);
  drawBrandLines(sheet, page, BRAND_ENGLISH);
}

export interface PictureBoxStyle {
  ink: RgbFraction;
  borderWidth?: number;
  /** Picture size as a share of the box height. */
  heightShare?: number;
  minSize?: number;
  maxSize?: number;
}

export function pictureSize(width: number, height: number, count: number, style: PictureBoxStyle): number {
  const s = Math.min(height * (style.heightShare ?? 0.72), (width - 12) / Math.max(count, 1));
  return Math.min(style.maxSize ?? 38, Math.max(style.minSize ?? 14, s));
}

/** A framed box with count copies of the picture in one centred row; empty without a picture. */
export function drawPictureBox(
  page: PDFPage,
  x: number,
  y: number,
  width: number,
  height: number,
  count: number,
  picture: PDFImage | null,
  style: PictureBoxStyle,
): void {
  page.drawRectangle({ x, y, width, height, borderColor: color(style.ink), borderWidth: style.borderWidth ?? 1 });
  if (!picture || count <= 0) return;
  const s = pictureSize(width, height, count, style);
  const x0 = x + (width - s * count) / 2;
  const y0 = y + height / 2 - s / 2;
  for (let i = 0; i < count; i++) page.drawImage(picture, { x: x0 + i * s, y: y0, width: s, height: s });
}

export function drawConnectionDot(page: PDFPage, x: number, y: number, theme: PageTheme): void {
  page.drawCircle({ x, y, size: 3, color: color(themeInk(theme, 0.35)) });
}

export function drawAnswerLine(page: PDFPage, x1: number, y1: number, x2: number, y2: number): void {
  page.drawLine({ start: { x: x1, y: y1 }, end: { x: x2, y: y2 }, thickness: 0.9, color: color(lineGrey), lineCap: LineCapStyle.Round });
}

// ---------------------------------------------------------------------------
// Panel pieces

export function TopicChips({ value, onSelect }: { value: string; onSelect: (topic: string) => void }) {
  return (
    <div>
      <SectionLabel>主题</SectionLabel>
      <OptionChips
        columns={3}
        value={value}
        onSelect={onSelect}
        options={[{ value: "random", label: "随机混合" }, ...countTopicKeys.map((k) => ({ value: k, label: countTopicLabels[k]! }))]}
      />
    </div>
  );
}

export function NumberChips(props: {
  label: string;
  value: number;
  values: readonly number[];
  text: (n: number) => string;
  columns?: 2 | 3;
  onSelect: (n: number) => void;
}) {
  return (
    <div>
      <SectionLabel>{props.label}</SectionLabel>
      <OptionChips
        columns={props.columns ?? 3}
        value={props.value}
        onSelect={props.onSelect}
        options={props.values.map((n) => ({ value: n, label: props.text(n) }))}
      />
    </div>
  );
}

/**
 * The page slider with its caption. Where the document makes its stored count of pages even
 * above the slider's end, `pages` is that count, and the caption says it rather than the slider.
 */
export function PageCountSlider(props: { count: number; limit: number; perPage: number; unit: string; pages?: number; onChange: (count: number) => void }) {
  const slider = (
    <CountSlider
      value={props.count}
      min={1}
      max={Math.max(1, props.limit)}
      showMax
      caption={props.pages === undefined ? { perPage: props.perPage, unit: props.unit } : null}
      onChange={props.onChange}
    />
  );
  if (props.pages === undefined) return slider;
  return (
    <div>
      {slider}
      <div className="mt-1.5">
        <PageCountCaption pages={props.pages} perPage={props.perPage} unit={props.unit} />
      </div>
    </div>
  );
}

export function DecorateToggle({ checked, onChange }: { checked: boolean; onChange: (on: boolean) => void }) {
  return <ToggleSwitch title="奶油纸面" hint="关掉则用纯白底，更省墨" checked={checked} onChange={onChange} />;
}

export { seedOr1 };
