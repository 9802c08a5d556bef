import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { pageHeight } from "../../framework/document";
import { mulberry32, pickByHash } from "../../framework/random";
import {
  clampCount,
  drawJoinedRows,
  nonIdentityPermutation,
  pageSeed,
  pageTopicHash,
  seedOr1,
  type SheetParams,
  sheetSwitches,
} from "./pictureRowPage";
import { madeImages } from "./madePictures";
import { poolWalk, takeApart } from "./pictureDrawings";
import { matchingTopics, type MatchingTopicRow } from "./matchingData";
import { decodePng, type RgbaImage } from "./pngPixels";
import { prepareMadePicture, type MadePicture } from "../../framework/pictureStore";
import { silhouettesApart } from "./silhouettes";
import { clampOwnTopic, drawPairDot, drawThemedSheet, type ThemedSheetText } from "./themedPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type MatchingMode = "same" | "shadow";

export interface MatchingParams extends SheetParams {
  pairs: number;
  mode: MatchingMode;
}

export const matchingDefaults: MatchingParams = {
  topic: "random",
  pairs: 5,
  count: 4,
  mode: "same",
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export { matchingTopics };
export const matchingTopicLabels: Readonly<Record<string, string>> = Object.fromEntries(matchingTopics.map((t) => [t.key, t.label]));
export const matchingModeLabels: Readonly<Record<MatchingMode, string>> = { same: "彩色相同", shadow: "影子配对" };
const modeEnglish: Readonly<Record<MatchingMode, string>> = { same: "Same picture", shadow: "Shadow match" };
export const matchingPairChoices = [4, 5, 6, 7, 8] as const;
const MAX_PAIRS = 8;
const RANDOM_LIMIT = 10;

export function matchingLimit(topic: string, pairs: number): number {
  if (topic === "random") return RANDOM_LIMIT;
  const row = matchingTopics.find((t) => t.key === topic);
  return Math.max(1, Math.ceil((row?.pool.length ?? pairs) / pairs));
}

export function normalizeMatchingParams(raw: Partial<MatchingParams> | null | undefined): MatchingParams {
  const p = { ...matchingDefaults, ...(raw ?? {}) };
  const topic = clampOwnTopic(p.topic, matchingTopics);
  const pairs = typeof p.pairs === "number" && Number.isFinite(p.pairs) ? Math.min(8, Math.max(4, Math.round(p.pairs))) : matchingDefaults.pairs;
  return {
    ...p,
    topic,
    pairs,
    count: clampCount(p.count, matchingDefaults.count, matchingLimit(topic, pairs)),
    // Round faces or flags all cast the same shadow: such topics match in colour only.
    mode: p.mode === "shadow" && (topic === "random" || shadowsWork(topic)) ? "shadow" : "same",
    ...sheetSwitches(p),
  };
}

export function matchingPageCount(raw: MatchingParams): number {
  const p = normalizeMatchingParams(raw);
  return Math.max(1, Math.min(p.count, matchingLimit(p.topic, p.pairs)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface MatchingPage {
  /** Top row first. */
  left: string[];
  right: string[];
  /** Left row → the right row with the same picture. */
  match: number[];
  theme: MatchingTopicRow;
}

/** True when the topic holds enough pictures whose shadows can be told apart for the most pairs. */
export function shadowsWork(topic: string): boolean {
  const row = matchingTopics.find((t) => t.key === topic);
  return !!row && takeApart(row.pool, MAX_PAIRS, silhouettesApart).length >= MAX_PAIRS;
}

/** The topics a random shadow sheet draws from: those whose shadows can be told apart. */
export const shadowTopics: readonly MatchingTopicRow[] = matchingTopics.filter((t) => shadowsWork(t.key));

export function matchingTheme(seed: unknown, page: number, topic: string, mode: MatchingMode = "same"): MatchingTopicRow {
  if (topic === "random") return pickByHash(pageTopicHash(seed, page), mode === "shadow" ? shadowTopics : matchingTopics);
  return matchingTopics.find((t) => t.key === topic) ?? matchingTopics[0]!;
}

/**
 * The page's pictures: the window of the theme's pool, passing over a key that draws a picture
 * already on the page (two equal pictures on the left would have two partners), and in shadow
 * mode one whose silhouette cannot be told from a shadow already taken.
 */
export function buildMatchingPage(raw: MatchingParams, page: number): MatchingPage {
  const p = normalizeMatchingParams(raw);
  const g = mulberry32(pageSeed(p.seed, page));
  const theme = matchingTheme(p.seed, page, p.topic, p.mode);
  const walk = poolWalk(theme.pool, p.pairs, seedOr1(p.seed) * 7919, page);
  const left = takeApart(walk, p.pairs, p.mode === "shadow" ? silhouettesApart : undefined);
  const perm = nonIdentityPermutation(left.length, g, 9);
  const right = perm.map((i) => left[i]!);
  const match = new Array<number>(left.length).fill(0);
  perm.forEach((i, s) => {
    match[i] = s;
  });
  return { left, right, match, theme };
}

// ---------------------------------------------------------------------------
// 3. Silhouettes

const SHADOW: readonly [number, number, number] = [60, 60, 60];
const silhouetteCache = new Map<string, MadePicture>();

/** The picture with every visible pixel painted dark grey, alpha kept; throws when it cannot be read. */
export function silhouettePixels(png: Uint8Array): RgbaImage {
  const img = decodePng(png);
  const d = img.data;
  for (let i = 0; i < d.length; i += 4) {
    if (d[i + 3]! > 0) {
      d[i] = SHADOW[0];
      d[i + 1] = SHADOW[1];
      d[i + 2] = SHADOW[2];
    }
  }
  return img;
}

/** A key's shadow, made (and its streams prepared) once per key; null when the picture cannot be read. */
export function toSilhouette(key: string, png: Uint8Array): MadePicture | null {
  const cached = silhouetteCache.get(key);
  if (cached) return cached;
  try {
    const out = prepareMadePicture(silhouettePixels(png));
    silhouetteCache.set(key, out);
    return out;
  } catch (err) {
    console.warn("[matching] shadow_convert_failed", err);
    // Not kept: the next request converts again.
    return null;
  }
}

export function clearSilhouetteCache(): void {
  silhouetteCache.clear();
}

// ---------------------------------------------------------------------------
// 4. Drawing

const TITLE_BASELINE = pageHeight - 112;
const TITLE_PICTURE = 36;
const ROWS_TOP = pageHeight - 160;
const ROWS_BOTTOM = 85;
export const LEFT_X = 130;
export const RIGHT_X = 465;

export interface MatchingRowLayout {
  pitch: number;
  size: number;
  middles: number[];
  leftDot: number;
  rightDot: number;
}

export function matchingLayout(pairs: number): MatchingRowLayout {
  const pitch = (ROWS_TOP - ROWS_BOTTOM) / pairs;
  const size = Math.min(72, Math.max(44, 0.62 * pitch));
  const gap = Math.max(16, 0.24 * size);
  return {
    pitch,
    size,
    middles: Array.from({ length: pairs }, (_, r) => ROWS_TOP - pitch / 2 - r * pitch),
    leftDot: LEFT_X + size / 2 + gap,
    rightDot: RIGHT_X - size / 2 - gap,
  };
}

export function matchingPreloadKeys(): string[] {
  const keys = new Set<string>();
  for (const t of matchingTopics) for (const k of [t.start, t.end, ...t.ambient, ...t.pool]) keys.add(k);
  return [...keys];
}

const pageWords: ThemedSheetText = {
  titleEnglish: "Match",
  titleSize: 26,
  titlePicture: TITLE_PICTURE,
  titleBaseline: TITLE_BASELINE,
  footer: "把左右相同的图案，用一条线连起来吧！",
  footerEnglish: "Connect the matching pairs.",
  answerFooter: "答案版（灰线为参考连线）",
};

export async function generateMatchingPdf(raw: MatchingParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeMatchingParams(raw);
  const pageOf = (i: number) => ({
    content: buildMatchingPage(params, i),
    left: `玩法：${matchingModeLabels[params.mode]}    把相同的图案连起来`,
    // The fallback font cannot print the Chinese mode label.
    leftEnglish: `${modeEnglish[params.mode]}    Connect pairs`,
  });
  const setup = { tag: "matching", raw, options, imageKeys: matchingPreloadKeys() };
  return drawThemedSheet(setup, params, matchingPageCount(params), pageWords, pageOf, (sheet) => {
    const shadow = madeImages(sheet, toSilhouette);
    return async (page, content) => {
      const l = matchingLayout(params.pairs);
      const dot = (x: number, y: number) => drawPairDot(page, x, y, content.theme, l.size);
      const joined = { ...l, rows: content.left.length, dot, answer: params.withAnswer ? content.match : null };
      await drawJoinedRows(page, joined, async (r) => {
        const y = l.middles[r]!;
        const leftPic = params.mode === "shadow" ? await shadow(content.left[r]!) : await sheet.image(content.left[r]!);
        const rightPic = await sheet.image(content.right[r]!);
        if (leftPic) page.drawImage(leftPic, { x: LEFT_X - l.size / 2, y: y - l.size / 2, width: l.size, height: l.size });
        if (rightPic) page.drawImage(rightPic, { x: RIGHT_X - l.size / 2, y: y - l.size / 2, width: l.size, height: l.size });
      });
    };
  });
}

export const matchingPdf: SheetBuilder<MatchingParams> = { code: "matching", generatePdf: generateMatchingPdf };
