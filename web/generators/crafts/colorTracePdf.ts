// The color-trace sheet's document: params, content and drawing. Its panel and record are in
// colorTrace.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle } from "pdf-lib";
import type { GenerateOptions, PageTheme, SheetBuilder } from "../../framework/contract";
import { color, drawText, finishSheetDocument, pageWidth, setupSheetDocument, themeInk, type SheetDocument } from "../../framework/document";
import { flashcardImageUrl } from "../../framework/pictures";
import { pickByHash, seedOr1 } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { colorTraceFrameThemes, colorTraceTopics, type NamedTopic } from "./colorTraceData";
import { clampInt, clampNamedTopic, clampSeed, finishCraftPage, fitSquare, itemForPage, itemsOfTopic, startCraftPage } from "./craftPage";
import { madeOnce, pictureToPixels } from "./pixels";
import { prepareMadePicture, type MadePicture } from "../../framework/pictureStore";
import { traceEdges } from "./trace";

export interface ColorTraceParams {
  topic: string;
  count: number;
  showReference: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const colorTraceDefaults: ColorTraceParams = { topic: "random", count: 6, showReference: true, decorate: false, seed: 1 };

export function colorTraceMaxCount(topic: string): number {
  const rows = topic === "random" ? colorTraceTopics : colorTraceTopics.filter((t) => t.key === topic);
  return Math.min(30, rows.reduce((n, t) => n + t.pool.length, 0));
}

export function normalizeColorTraceParams(raw: Partial<ColorTraceParams> | null | undefined): ColorTraceParams {
  const p = { ...colorTraceDefaults, ...(raw ?? {}) };
  const topic = clampNamedTopic(p.topic, colorTraceTopics);
  return {
    ...p,
    topic,
    count: clampInt(p.count, colorTraceDefaults.count, 1, colorTraceMaxCount(topic)),
    showReference: p.showReference !== false,
    decorate: p.decorate === true,
    seed: clampSeed(p.seed),
  };
}

export function colorTracePageCount(raw: ColorTraceParams): number {
  return Math.max(1, normalizeColorTraceParams(raw).count);
}

export interface ColorTracePage {
  slug: string;
  zh: string;
  topic: string;
  theme: NamedTopic;
  ambientTheme: PageTheme;
}

export function planColorTracePages(raw: ColorTraceParams): ColorTracePage[] {
  const params = normalizeColorTraceParams(raw);
  const S = seedOr1(params.seed);
  const items = itemsOfTopic(params.topic, colorTraceTopics);
  const pages: ColorTracePage[] = [];
  for (let r = 0; r < params.count; r++) {
    const item = itemForPage(items, S, r)!;
    pages.push({
      slug: item.slug,
      zh: item.zh,
      topic: item.topic,
      theme: colorTraceTopics.find((t) => t.key === item.topic)!,
      ambientTheme: pickByHash((S * 7919 + r * 131) * 37 + 13, colorTraceFrameThemes),
    });
  }
  return pages;
}

/** The line drawing of a picture, made (and its streams prepared) once per picture for the page's life. */
export function traceOutline(url: string, png: Uint8Array): MadePicture | null {
  return madeOnce(`trace:${url}`, () => {
    const pixels = pictureToPixels(png);
    return pixels ? prepareMadePicture(traceEdges(pixels)) : null;
  });
}

async function lineDrawing(sheet: SheetDocument, slug: string) {
  const url = flashcardImageUrl(slug);
  const png = await sheet.bytes(url, slug);
  if (!png || !url) return null;
  const traced = traceOutline(url, png);
  if (!traced) {
    console.warn(`[color-trace] outline_failed slug=${slug}`);
    sheet.missingPictures.push({ key: slug, reason: "embed" });
    return null;
  }
  return sheet.embedMade(traced);
}

export async function generateColorTracePdf(raw: ColorTraceParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeColorTraceParams(raw);
  const plan = planColorTracePages(params);
  const keys = plan.flatMap((p) => [p.slug, p.ambientTheme.start, p.ambientTheme.end, ...p.ambientTheme.ambient]);
  const sheet = await setupSheetDocument({
    tag: "color-trace",
    params: raw,
    options,
    imageKeys: keys,
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[color-trace] embed_emoji_failed slug=${key}`,
  });
  const cjk = !!sheet.fonts.cjk;
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  for (let r = 0; r < plan.length; r++) {
    const item = plan[r]!;
    const T = item.ambientTheme;
    const page = await startCraftPage(sheet, T, {
      titleCjk: item.zh,
      titleEnglish: "Color Trace",
      titleSize: 28,
      subtitleCjk: `主题：${item.theme.label}`,
      subtitleEnglish: item.topic,
      pageIndex: r,
      pageCount: plan.length,
      decorate: params.decorate,
    });
    const drawing = await lineDrawing(sheet, item.slug);
    const side = params.showReference ? 260 : 380;
    const boxX = (pageWidth - side) / 2;
    const boxY = params.showReference ? 124 : 206;
    if (params.showReference) {
      const model = await sheet.image(item.slug);
      if (model) page.drawImage(model, fitSquare(model.width, model.height, (pageWidth - 220) / 2, 672 - 220, 220));
      const ruleY = 672 - 220 - 14;
      const seg = (515 - 80) / 28;
      const label = cjk ? "照 着 画 一 画" : "Trace it!";
      const w = textWidth(font, label, 11);
      const labelBox = { x: pageWidth / 2 - w / 2 - 8, width: w + 16 };
      for (let i = 0; i < 28; i += 2) {
        // a dash the label's box would cut leaves a stub beside the label: it is left out
        const x1 = 80 + i * seg;
        if (x1 < labelBox.x + labelBox.width && x1 + seg > labelBox.x) continue;
        page.drawLine({
          start: { x: 80 + i * seg, y: ruleY },
          end: { x: 80 + (i + 1) * seg, y: ruleY },
          thickness: 1,
          color: color(themeInk(T, 0.28)),
          lineCap: LineCapStyle.Round,
        });
      }
      page.drawRectangle({ x: labelBox.x, y: ruleY - 11 / 2 - 2, width: labelBox.width, height: 11 + 4, color: color([1, 1, 1]) });
      drawText(page, label, pageWidth / 2 - w / 2, ruleY - 11 * 0.35, { font, size: 11, color: themeInk(T, 0.36) });
    }
    page.drawRectangle({
      x: boxX - 8,
      y: boxY - 8,
      width: side + 16,
      height: side + 16,
      color: color([1, 1, 1]),
      borderColor: color([0.85, 0.85, 0.85]),
      borderWidth: 0.8,
    });
    if (drawing) page.drawImage(drawing, fitSquare(drawing.width, drawing.height, boxX, boxY, side));
    await finishCraftPage(sheet, page, T, "今天涂得真棒！", "Great work today!", params.decorate);
  }
  return finishSheetDocument(sheet, options);
}

export const colorTracePdf: SheetBuilder<ColorTraceParams> = { code: "color-trace", generatePdf: generateColorTracePdf };
