// The find-piece sheet's document: params, content and drawing. Its panel and record are in
// findPiece.tsx, so the document worker loads this without the page's UI.
import type { PDFImage } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import { drawCentredText, drawText, finishSheetDocument, pageWidth, setupSheetDocument, themeInk } from "../../framework/document";
import { flashcardImageUrl } from "../../framework/pictures";
import { mulberry32, pickByHash, seedOr1 } from "../../framework/random";
import { textWidth } from "../../framework/text";
import type { NamedTopic } from "./colorTraceData";
import { clampInt, clampNamedTopic, clampSeed, finishCraftPage, itemForPage, startCraftPage } from "./craftPage";
import { findPieceFrameThemes, findPieceLevels, findPieceTopics, type FindPieceDifficulty } from "./findPieceData";
import { cutHolePixels, indexPermutation, type Hole } from "./holes";
import { madeOnce, pictureToPixels } from "./pixels";
import { prepareMadePicture, type MadePicture } from "../../framework/pictureStore";

export interface FindPieceParams {
  topic: string;
  difficulty: string;
  count: number;
  withSolution: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const findPieceDefaults: FindPieceParams = { topic: "random", difficulty: "medium", count: 6, withSolution: false, decorate: true, seed: 1 };

/** The random mix could run to hundreds of pages; a preview stays quick at this many. */
export const findPieceRandomCap = 30;

export function findPieceMaxCount(topic: string): number {
  if (topic === "random") return Math.min(findPieceRandomCap, findPieceTopics.reduce((n, t) => n + t.pool.length, 0));
  const row = findPieceTopics.find((t) => t.key === topic);
  // a pool may name a picture twice; it makes only as many different pages as it has pictures
  return row ? distinctPictures(row.pool) : 1;
}

export const distinctPictures = (pool: readonly { slug: string }[]): number => new Set(pool.map((i) => i.slug)).size;

export const difficulties = Object.keys(findPieceLevels) as FindPieceDifficulty[];

export function normalizeFindPieceParams(raw: Partial<FindPieceParams> | null | undefined): FindPieceParams {
  const p = { ...findPieceDefaults, ...(raw ?? {}) };
  const topic = clampNamedTopic(p.topic, findPieceTopics);
  return {
    ...p,
    topic,
    difficulty: difficulties.includes(p.difficulty as FindPieceDifficulty) ? p.difficulty : findPieceDefaults.difficulty,
    count: clampInt(p.count, findPieceDefaults.count, 1, findPieceMaxCount(topic)),
    withSolution: p.withSolution === true,
    decorate: p.decorate !== false,
    seed: clampSeed(p.seed),
  };
}

export function findPiecePageCount(raw: FindPieceParams): number {
  return Math.max(1, normalizeFindPieceParams(raw).count);
}

export interface FindPiecePage {
  slug: string;
  zh: string;
  topic: string;
  theme: NamedTopic;
  ambientTheme: PageTheme;
  /** The page's seed, which also seeds its holes and numbering. */
  seed: number;
}

export function planFindPiecePages(raw: FindPieceParams): FindPiecePage[] {
  const params = normalizeFindPieceParams(raw);
  const S = seedOr1(params.seed);
  const pages: FindPiecePage[] = [];
  const used = new Set<string>();
  for (let i = 0; i < params.count; i++) {
    const P = S * 7919 + i * 131;
    const rng = mulberry32(P);
    const theme = params.topic === "random" ? findPieceTopics[Math.floor(rng() * findPieceTopics.length)]! : findPieceTopics.find((t) => t.key === params.topic)!;
    const item = unusedItem(theme.pool, S, i, used);
    used.add(item.slug);
    pages.push({ slug: item.slug, zh: item.zh, topic: theme.key, theme, ambientTheme: pickByHash(P * 37 + 13, findPieceFrameThemes), seed: P });
  }
  return pages;
}

/**
 * The page's item by the pool's seeded passes; where that picture is already in the document (a
 * pool that names it twice, another topic of the mix that holds it), the next one of the passes
 * that is not. Once every picture has been used, repeats are allowed.
 */
function unusedItem(pool: NamedTopic["pool"], seed: number, i: number, used: ReadonlySet<string>) {
  const first = itemForPage(pool, seed, i)!;
  if (!used.has(first.slug)) return first;
  for (let k = 1; k < 2 * pool.length; k++) {
    const next = itemForPage(pool, seed, i + k)!;
    if (!used.has(next.slug)) return next;
  }
  return first;
}

export interface HoleCut {
  main: MadePicture;
  /** One picture per hole, in hole order. */
  pieces: MadePicture[];
  holes: Hole[];
  imgW: number;
  imgH: number;
}

/** The picture with its holes and the pieces, made once per picture and page seed for the page's life. */
export function cutHoles(cacheKey: string, png: Uint8Array, holes: number, radiusFactor: number, seed: number): HoleCut | null {
  return madeOnce(`holes:${cacheKey}:${holes}:${radiusFactor}:${seed}`, () => {
    const pixels = pictureToPixels(png);
    if (!pixels) return null;
    const cut = cutHolePixels(pixels, holes, radiusFactor, seed);
    console.log(`[find-piece] holes_picked=${cut.holes.length}/${holes} tries=${cut.tries} radius=${cut.holes[0]?.r ?? "-"}`);
    return { main: prepareMadePicture(cut.main), pieces: cut.pieces.map(prepareMadePicture), holes: cut.holes, imgW: cut.imgW, imgH: cut.imgH };
  });
}

export interface PieceSlot {
  /** The hole this piece fills. */
  hole: number;
  /** Printed under the piece and, in the answer, in its hole: its place in the seeded order, from 1. */
  number: number;
  x: number;
  /** Bottom edge. */
  y: number;
  side: number;
}

/**
 * The pieces row: in the seeded order, a piece that could not be made left out without moving
 * the numbers of the others.
 */
export function piecesRow(holeCount: number, pageSeed: number, drawn: readonly boolean[], pieceSide: number): PieceSlot[] {
  const order = indexPermutation(holeCount, pageSeed * 41 + 7);
  const shown = order.map((hole, k) => ({ hole, number: k + 1 })).filter((s) => drawn[s.hole]);
  const gap = 14;
  let side = pieceSide;
  let g = gap;
  const width = shown.length * side + Math.max(0, shown.length - 1) * g;
  if (width > 515) {
    side *= 515 / width;
    g *= 515 / width;
  }
  const total = shown.length * side + Math.max(0, shown.length - 1) * g;
  const x0 = (pageWidth - total) / 2;
  return shown.map((s, i) => ({ ...s, x: x0 + i * (side + g), y: 260 - side, side }));
}

const pink = [0.84, 0.41, 0.54] as const;

export async function generateFindPiecePdf(raw: FindPieceParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeFindPieceParams(raw);
  const plan = planFindPiecePages(params);
  const level = findPieceLevels[params.difficulty as FindPieceDifficulty];
  const keys = plan.flatMap((p) => [p.slug, p.ambientTheme.start, p.ambientTheme.end, ...p.ambientTheme.ambient]);
  const sheet = await setupSheetDocument({
    tag: "find-piece",
    params: raw,
    options,
    imageKeys: keys,
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[find-piece] embed_emoji_failed slug=${key}`,
  });
  const cjk = !!sheet.fonts.cjk;
  const numberFont = sheet.fonts.cjk ?? sheet.fonts.bold;
  for (let i = 0; i < plan.length; i++) {
    const item = plan[i]!;
    const T = item.ambientTheme;
    const url = flashcardImageUrl(item.slug);
    const png = await sheet.bytes(url, item.slug);
    const cut = png && url ? cutHoles(url, png, level.holes, level.radiusFactor, item.seed) : null;
    let main: PDFImage | null = null;
    const pieces: (PDFImage | null)[] = [];
    if (cut) {
      main = await sheet.embedMade(cut.main);
      for (const piece of cut.pieces) pieces.push(await sheet.embedMade(piece));
    }
    const drawn = pieces.map((p) => !!p && !!main);
    const shownCount = drawn.filter(Boolean).length;
    const page = await startCraftPage(sheet, T, {
      titleCjk: "找 碎 片",
      titleEnglish: "Find Pieces",
      titleSize: 26,
      subtitleCjk: `${item.zh}    ·    ${level.label}（${cut ? shownCount : level.holes} 块）`,
      subtitleEnglish: `${params.difficulty} (${cut ? shownCount : level.holes})`,
      pageIndex: i,
      pageCount: plan.length,
      decorate: params.decorate,
    });
    if (!cut) {
      const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
      drawText(page, cjk ? "（图片加载失败）" : "(image load failed)", pageWidth / 2 - 80, 842 / 2, { font, size: 14, color: [0.6, 0.2, 0.2] });
      continue;
    }
    const aspect = cut.imgW / cut.imgH;
    const width = aspect >= 1 ? 360 : 360 * aspect;
    const height = aspect >= 1 ? 360 / aspect : 360;
    const px = 117.5 + (360 - width) / 2;
    const py = 312 + (360 - height) / 2;
    const scale = width / cut.imgW;
    if (main) page.drawImage(main, { x: px, y: py, width, height });
    const slots = main && cut.holes.length > 0 ? piecesRow(cut.holes.length, item.seed, drawn, 2 * (cut.holes[0]?.r ?? 0) * scale) : [];
    if (params.withSolution) {
      for (const s of slots) {
        const hole = cut.holes[s.hole]!;
        const size = Math.min(24, 0.55 * hole.r * scale);
        const text = String(s.number);
        const cx = px + hole.x * scale;
        const cy = py + height - hole.y * scale;
        drawText(page, text, cx - textWidth(numberFont, text, size) / 2, cy - size / 3, { font: numberFont, size, color: pink });
      }
    }
    const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
    drawCentredText(page, cjk ? "看下方碎片的数字，把它写到原图对应的圆圈里" : "Write each piece's number into the matching circle", 290, {
      font,
      size: 12,
      color: themeInk(T, 0.36),
    });
    for (const s of slots) {
      page.drawImage(pieces[s.hole]!, { x: s.x, y: s.y, width: s.side, height: s.side });
      const size = Math.max(11, Math.min(16, 0.28 * s.side));
      const text = String(s.number);
      drawText(page, text, s.x + s.side / 2 - textWidth(numberFont, text, size) / 2, s.y - size - 2, { font: numberFont, size, color: pink });
    }
    await finishCraftPage(
      sheet,
      page,
      T,
      params.withSolution ? "答案版（圆圈内已填入对应碎片编号）" : "看碎片编号 · 写到圆圈里",
      params.withSolution ? "Answer key" : "Match piece numbers",
      params.decorate,
    );
  }
  return finishSheetDocument(sheet, options);
}

export const findPiecePdf: SheetBuilder<FindPieceParams> = { code: "find-piece", generatePdf: generateFindPiecePdf };
