// The poem-75 sheet's document: params, content and drawing. Its panel and record are in
// poem75.tsx, so the document worker loads this without the page's UI.
import type { PDFImage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawCentredText,
  drawRule,
  finishSheetDocument,
  pageHeight,
  pageWidth,
  setupSheetDocument,
} from "../../framework/document";
import { contentHost } from "../../framework/pictures";
import { poemRows } from "./poem75Data";

// ---------------------------------------------------------------------------
// 1. Params, poems and themes

export interface PoemParams {
  slug: string;
  seed: number;
  [key: string]: unknown;
}

export const poemDefaults: PoemParams = { slug: "jing-ye-si", seed: 1 };

export interface Poem {
  slug: string;
  title: string;
  author: string;
  dynasty: string;
  grade: number;
  lines: string[];
  url: string;
}

/** The lines of a text written with one blank between lines. */
export function splitPoemLines(text: string): string[] {
  return text.split(" ").filter(Boolean);
}

export const poemTable: readonly Poem[] = poemRows.map(([slug, title, author, dynasty, grade, set, text]) => ({
  slug,
  title,
  author,
  dynasty,
  grade,
  lines: splitPoemLines(text),
  url: `${contentHost}/mirelo/poems/${set}/${slug}.png?v=1`,
}));

export const poemDynasties = ["汉", "南北朝", "唐", "宋", "元", "明", "清", "三国"] as const;
export const poemGradeLabels: Readonly<Record<number, string>> = { 1: "一年级", 2: "二年级", 3: "三年级", 4: "四年级", 5: "五年级", 6: "六年级" };
export const gradeLabel = (grade: number) => poemGradeLabels[grade] ?? `${grade}年级`;

export interface PoemCornerTheme {
  key: string;
  corners: readonly [string, string, string, string];
  ambient: readonly [string, string];
}

export const poemCornerThemes: Readonly<Record<string, PoemCornerTheme>> = {
  default: { key: "default", corners: ["cherry-blossom", "butterfly", "lotus", "maple-leaf"], ambient: ["sparkles", "star"] },
  "moon-night": { key: "moon-night", corners: ["crescent-moon", "full-moon", "shooting-star", "night-with-stars"], ambient: ["sparkles", "glowing-star"] },
  landscape: { key: "landscape", corners: ["mountain", "sunrise-over-mountains", "water-wave", "rainbow"], ambient: ["sparkles", "star"] },
  "spring-bloom": { key: "spring-bloom", corners: ["blossom", "cherry-blossom", "rose", "tulip"], ambient: ["sparkles", "sunflower"] },
  "autumn-winter": { key: "autumn-winter", corners: ["fallen-leaf", "maple-leaf", "snowflake", "snowman"], ambient: ["wind-face", "star"] },
  pastoral: { key: "pastoral", corners: ["bamboo", "tree", "blossom", "lotus"], ambient: ["sparkles", "star"] },
};

export const poemThemeRules: readonly (readonly [string, readonly string[]])[] = [
  ["moon-night", ["月", "夜", "星", "嫦娥", "银河", "霜满天", "灯", "烛"]],
  ["autumn-winter", ["雪", "霜", "寒", "冬", "北风", "枫", "秋节", "白日曛"]],
  ["spring-bloom", ["花", "春", "柳", "莺", "蝶", "桃", "红"]],
  ["landscape", ["山", "江", "河", "瀑布", "海", "湖", "川", "潭", "浪", "千里"]],
  ["pastoral", ["草", "竹", "松", "禾", "田", "农", "莲", "藕", "牛羊", "采"]],
];

export function findPoem(slug: string): Poem | undefined {
  return poemTable.find((p) => p.slug === slug);
}

export function poemsOfDynasty(dynasty: string): Poem[] {
  return !dynasty || dynasty === "all" ? poemTable.slice() : poemTable.filter((p) => p.dynasty === dynasty);
}

export function pickPoemTheme(poem: Pick<Poem, "title" | "lines">): string {
  const text = `${poem.title}\n${poem.lines.join("")}`;
  return poemThemeRules.find(([, words]) => words.some((w) => text.includes(w)))?.[0] ?? "default";
}

/**
 * The title as the list and the caption show it: a poem that shares its title and author with
 * another (杜甫's two 绝句) adds its first line, so the two are told apart.
 */
export function poemDisplayTitle(poem: Poem): string {
  const twin = poemTable.some((p) => p !== poem && p.title === poem.title && p.author === poem.author);
  return twin ? `${poem.title}（${poem.lines[0]!.replace(/[，。？]$/, "")}）` : poem.title;
}

export function poemCaption(poem: Poem): string {
  return `${poemDisplayTitle(poem)} · ${poem.author}（${poem.dynasty}）`;
}

export function isPng(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 137 && bytes[1] === 80 && bytes[2] === 78 && bytes[3] === 71;
}

export function poemPageCount(): number {
  return 1;
}

// ---------------------------------------------------------------------------
// 2. Drawing

const paper: RgbFraction = [253 / 255, 248 / 255, 238 / 255];
const frameInk: RgbFraction = [0.55, 0.42, 0.28];
const lightFrameInk: RgbFraction = [0.65, 0.52, 0.38];
const captionInk: RgbFraction = [0.42, 0.32, 0.22];
const grey: RgbFraction = [0.55, 0.55, 0.55];
export const posterBox = { x: 40, y: 120, width: 515, height: pageHeight - 40 - 120 };
// Inside the inner frame and clear of the poster box: a corner picture never crosses a frame line.
const CORNER = 14;
const CORNER_INSET = 25;
const AMBIENT = 14;
const poemBrandLine = "禾 页 · 纸 短，童 年 长";

/** The poster fitted into the box with its aspect kept, centred. */
export function fitPoster(width: number, height: number, box = posterBox): { x: number; y: number; w: number; h: number } {
  const wide = width / height >= box.width / box.height;
  const w = wide ? box.width : (box.height * width) / height;
  const h = wide ? (box.width * height) / width : box.height;
  return { x: box.x + (box.width - w) / 2, y: box.y + (box.height - h) / 2, w, h };
}

/** Thrown when the poster did not arrive or is not a picture; the sheet is nothing without it. */
export class PosterMissingError extends Error {}

export async function generatePoemPdf(raw: PoemParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const poem = findPoem(typeof raw?.slug === "string" ? raw.slug : "") ?? poemTable[0]!;
  const sheet = await setupSheetDocument({ tag: "poem", params: raw, options, embedBold: false });
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  const theme = poemCornerThemes[pickPoemTheme(poem)]!;
  const page = addSheetPage(sheet);
  page.drawRectangle({ x: 0, y: 0, width: pageWidth, height: pageHeight, color: color(paper) });
  page.drawRectangle({ x: 16, y: 16, width: pageWidth - 32, height: pageHeight - 32, borderColor: color(frameInk), borderWidth: 1.4 });
  page.drawRectangle({ x: 22, y: 22, width: pageWidth - 44, height: pageHeight - 44, borderColor: color(lightFrameInk), borderWidth: 0.5 });

  const posterKey = poem.url;
  const bytes = await sheet.bytes(poem.url, posterKey);
  console.log(`[poem] loaded buf slug=${poem.slug} bytes=${bytes?.length ?? 0}`);
  if (bytes) {
    let image: PDFImage | null;
    try {
      image = isPng(bytes) ? await sheet.embedPng(bytes, posterKey) : await sheet.doc.embedJpg(bytes);
    } catch (err) {
      console.error(`[poem] embed_poster_failed slug=${poem.slug}`, err);
      image = null;
    }
    if (!image) throw new PosterMissingError(`《${poem.title}》的海报不是可用的图片，没有生成这张古诗页`);
    console.log(`[poem] embedded slug=${poem.slug} fmt=${isPng(bytes) ? "png" : "jpg"} w=${image.width} h=${image.height}`);
    const at = fitPoster(image.width, image.height);
    console.log(`[poem] draw x=${at.x} y=${at.y} w=${at.w} h=${at.h} box=${JSON.stringify(posterBox)}`);
    page.drawImage(image, { x: at.x, y: at.y, width: at.w, height: at.h });
  } else if (sheet.missingPictures.some((m) => m.key === posterKey)) {
    // A poem page without its poster is not a sheet: the save or print stops and says why.
    console.log(`[poem] poster_load_failed slug=${poem.slug} url=${poem.url}`);
    throw new PosterMissingError(`《${poem.title}》的海报没能加载，请检查网络后重试`);
  }

  const corners = await Promise.all(theme.corners.map((k) => sheet.image(k)));
  const cornerAt: readonly (readonly [number, number])[] = [
    [CORNER_INSET, CORNER_INSET],
    [pageWidth - CORNER_INSET - CORNER, CORNER_INSET],
    [CORNER_INSET, pageHeight - CORNER_INSET - CORNER],
    [pageWidth - CORNER_INSET - CORNER, pageHeight - CORNER_INSET - CORNER],
  ];
  corners.forEach((img, k) => {
    if (img) page.drawImage(img, { x: cornerAt[k]![0], y: cornerAt[k]![1], width: CORNER, height: CORNER, opacity: 0.7 });
  });
  drawRule(page, 80, 515, 96, 0.8, lightFrameInk);
  const [a, b] = await Promise.all(theme.ambient.map((k) => sheet.image(k)));
  if (a) page.drawImage(a, { x: 60, y: 88, width: AMBIENT, height: AMBIENT, opacity: 0.65 });
  if (b) page.drawImage(b, { x: pageWidth - 60 - AMBIENT, y: 88, width: AMBIENT, height: AMBIENT, opacity: 0.65 });
  drawCentredText(page, cjk ? poemCaption(poem) : poem.slug, 76, { font, size: 11, color: captionInk });
  drawCentredText(page, cjk ? poemBrandLine : "Mirelo", 55, { font, size: 9, color: grey });
  if (sheet.author && cjk) drawCentredText(page, `—— ${sheet.author}`, 38, { font, size: 9, color: grey });
  return finishSheetDocument(sheet, options);
}

export const poem75Pdf: SheetBuilder<PoemParams> = { code: "poem-75", generatePdf: generatePoemPdf };
