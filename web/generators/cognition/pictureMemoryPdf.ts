import { rgb, type PDFImage, type PDFPage } from "pdf-lib";
import { textWidth } from "../../framework/text";
import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawCentredText,
  drawPageFrame,
  drawRule,
  drawTitleRow,
  finishSheetDocument,
  paperColor,
  pageWidth,
  subtitleGrey,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { drawAnswerEllipse, pickCountTopic } from "../../framework/countTopics";
import type { CountTopicRow } from "../../framework/countTopicsData";
import { mulberry32, pageSeed, shuffle, themeHash } from "../../framework/random";
import { BRAND_ENGLISH, sheetSwitches, clampTopic, setupSkeletonDocument } from "./pictureRowPage";
import { takeDistinct } from "./pictureDrawings";
import { alikePictures } from "./pictureLookData";
import { alikeIn } from "./pictureLooks";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type PictureMemoryMode = "recall" | "missing";

export interface PictureMemoryParams {
  topic: string;
  mode: PictureMemoryMode;
  memorizeCount: number;
  distractors: number;
  pages: number;
  withAnswer: boolean;
  decorate: boolean;
  seed: number;
  [key: string]: unknown;
}

export const pictureMemoryDefaults: PictureMemoryParams = {
  topic: "random",
  mode: "recall",
  memorizeCount: 5,
  distractors: 4,
  pages: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const pictureMemoryModeLabels: Readonly<Record<PictureMemoryMode, string>> = { recall: "回忆圈出", missing: "找缺失" };

const clampRange = (value: unknown, min: number, max: number, fallback: number) => {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(max, Math.max(min, n));
};

export function normalizePictureMemoryParams(raw: Partial<PictureMemoryParams> | null | undefined): PictureMemoryParams {
  const p = { ...pictureMemoryDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    mode: p.mode === "missing" ? "missing" : "recall",
    memorizeCount: clampRange(p.memorizeCount, 3, 7, pictureMemoryDefaults.memorizeCount),
    distractors: clampRange(p.distractors, 2, 5, pictureMemoryDefaults.distractors),
    pages: clampRange(p.pages, 1, 10, pictureMemoryDefaults.pages),
    ...sheetSwitches(p),
  };
}

export function pictureMemoryPageCount(raw: PictureMemoryParams): number {
  return Math.max(1, normalizePictureMemoryParams(raw).pages);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface PictureMemoryPage {
  memory: string[];
  answerZone: string[];
  seenFlags: boolean[];
  missingSlug: string | null;
}

export function pictureMemoryPageSeed(seed: unknown, page: number): number {
  return pageSeed(seed, page);
}

export function pictureMemoryTopic(seed: unknown, page: number, topic: string): CountTopicRow {
  return pickCountTopic(themeHash(seed, page), topic);
}

const picturesLookAlike = alikeIn(alikePictures);

export function buildPictureMemoryPage(
  seed: number,
  pool: readonly string[],
  mode: PictureMemoryMode,
  memorizeCount: number,
  distractors: number,
): PictureMemoryPage {
  const r = mulberry32(seed);
  // Alike pictures are passed over: a distractor drawn like a memorised picture would be
  // both seen and not seen.
  const S = takeDistinct(shuffle(pool, r), pool.length);
  const m = Math.min(memorizeCount, S.length);
  const memory = S.slice(0, m);
  if (mode === "missing") {
    const j = Math.floor(r() * m);
    const answerZone = shuffle(
      memory.filter((_, k) => k !== j),
      r,
    );
    return { memory, answerZone, seenFlags: [], missingSlug: memory[j] ?? null };
  }
  // A distractor that looks like a memorised picture (a gosling beside a duckling) is passed
  // over; the next one of the shuffled pool stands in, and a pool that runs out cuts the distractors.
  const rest = S.slice(m).filter((k) => !memory.some((seen) => picturesLookAlike(seen, k)));
  const d = Math.max(0, Math.min(distractors, rest.length));
  const answerZone = shuffle(memory.concat(rest.slice(0, d)), r);
  const seen = new Set(memory);
  return { memory, answerZone, seenFlags: answerZone.map((k) => seen.has(k)), missingSlug: null };
}

export interface GridPlacement {
  centres: { x: number; y: number }[];
  size: number;
}

/** n pictures in centred lines inside the area; one size for all. */
export function gridPositions(n: number, x: number, y: number, width: number, height: number, maxSize: number): GridPlacement {
  const s = Math.max(1, Math.min(n, Math.floor(width / (1.25 * maxSize))));
  const lines = Math.ceil(n / s);
  const cw = width / s;
  const ch = height / Math.max(1, lines);
  const size = Math.min(maxSize, 0.74 * cw, 0.74 * ch);
  const centres = Array.from({ length: n }, (_, g) => {
    const line = Math.floor(g / s);
    const column = g % s;
    const inLine = Math.min(s, n - line * s);
    return { x: x + (width - inLine * cw) / 2 + column * cw + cw / 2, y: y + height - (line + 0.5) * ch };
  });
  return { centres, size };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 732;
const TITLE_PICTURE = 34;
const STEP_ONE_BASELINE = 690;
const STEP_TWO_BASELINE = 440;
const STEP_SIZE = 12;
const BOX_LEFT = 50;
const BOX_RIGHT = 545;
export const MEMORY_BOX = { x: BOX_LEFT, y: 486, width: BOX_RIGHT - BOX_LEFT, height: 674 - 486 };
export const MEMORY_AREA = [62, 498, 471, 164, 62] as const;
export const RECALL_AREA = [50, 120, 495, 292, 60] as const;
export const MISSING_AREA = [50, 232, 495, 180, 58] as const;
const CUT_Y = 466;
const CUT_LABEL_SIZE = 10.5;
const MISSING_LABEL_BASELINE = 210;
export const MISSING_BOX = { side: 78, bottom: 120 };
const FOOTER_BASELINE = 74;

function drawPictures(page: PDFPage, pictures: (PDFImage | null)[], at: GridPlacement): void {
  pictures.forEach((img, g) => {
    const c = at.centres[g]!;
    if (img) page.drawImage(img, { x: c.x - at.size / 2, y: c.y - at.size / 2, width: at.size, height: at.size });
  });
}

async function drawFooter(sheet: SheetDocument, page: PDFPage, theme: CountTopicRow, cjkText: string, englishText: string, decorate: boolean): Promise<void> {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  drawCentredText(page, sheet.fonts.cjk ? cjkText : englishText, FOOTER_BASELINE, { font, size: 11, color: themeInk(theme, 0.4) });
  if (!decorate) return;
  const ruleY = FOOTER_BASELINE + 11 + 6;
  drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, ruleY, 2.6, themeInk(theme, 0.3));
  const [a, b] = await Promise.all([sheet.image(theme.ambient[0]), sheet.image(theme.ambient[1])]);
  if (a) page.drawImage(a, { x: pageWidth / 2 - 40 - 10 - 14, y: ruleY - 7, width: 14, height: 14 });
  if (b) page.drawImage(b, { x: pageWidth / 2 + 40 + 10, y: ruleY - 7, width: 14, height: 14 });
}

export async function generatePictureMemoryPdf(raw: PictureMemoryParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizePictureMemoryParams(raw);
  const sheet = await setupSkeletonDocument("picture-memory", raw, options);
  const pages = pictureMemoryPageCount(params);
  const { cjk, helvetica } = sheet.fonts;
  const font = cjk ?? helvetica;
  const say = (zh: string, en: string) => (cjk ? zh : en);
  for (let i = 0; i < pages; i++) {
    const theme = pictureMemoryTopic(params.seed, i, params.topic);
    const content = buildPictureMemoryPage(pictureMemoryPageSeed(params.seed, i), theme.pool, params.mode, params.memorizeCount, params.distractors);
    const page = addSheetPage(sheet);
    if (params.decorate) await drawPageFrame(sheet, page, theme);
    await drawTitleRow(sheet, page, theme, {
      cjkText: "看 图 记 忆",
      englishText: "Picture Memory",
      baseline: TITLE_BASELINE,
      pictureSize: TITLE_PICTURE,
      gap: 14,
      size: 26,
      decorate: params.decorate,
    });
    const stepInk = themeInk(theme, 0.36);
    const boxInk = themeInk(theme, 0.2);
    const m = content.memory.length;
    drawCentredText(page, say(`① 先看 10～20 秒，记住下面这 ${m} 个图`, `1. Memorize these ${m} pictures`), STEP_ONE_BASELINE, {
      font,
      size: STEP_SIZE,
      color: stepInk,
    });
    page.drawRectangle({ ...MEMORY_BOX, color: rgb(1, 1, 1), borderColor: color(boxInk), borderWidth: 1.2 });
    const images = (keys: string[]) => Promise.all(keys.map((k) => sheet.image(k)));
    drawPictures(page, await images(content.memory), gridPositions(m, ...MEMORY_AREA));

    page.drawLine({ start: { x: BOX_LEFT, y: CUT_Y }, end: { x: BOX_RIGHT, y: CUT_Y }, thickness: 1.2, color: color(boxInk), dashArray: [5, 4] });
    const cut = say("✂ 用纸盖住上面，再做下面 ✂", "Cover the top, then continue");
    const cutWidth = textWidth(font, cut, CUT_LABEL_SIZE);
    const [pr, pg, pb] = params.decorate ? paperColor(theme) : [255, 255, 255];
    page.drawRectangle({ x: pageWidth / 2 - cutWidth / 2 - 8, y: 459.75, width: cutWidth + 16, height: 16.5, color: rgb(pr / 255, pg / 255, pb / 255) });
    drawCentredText(page, cut, CUT_Y - 0.32 * CUT_LABEL_SIZE, { font, size: CUT_LABEL_SIZE, color: subtitleGrey });

    const recall = params.mode === "recall";
    drawCentredText(
      page,
      recall ? say("② 盖住上面，把刚才见过的图全部圈出来", "2. Circle the ones you saw above") : say("② 盖住上面，下面少了哪一个？", "2. Which picture is missing?"),
      STEP_TWO_BASELINE,
      { font, size: STEP_SIZE, color: stepInk },
    );
    const n = content.answerZone.length;
    if (recall) {
      const at = gridPositions(n, ...RECALL_AREA);
      const zone = await images(content.answerZone);
      drawPictures(page, zone, at);
      if (params.withAnswer) {
        // A seen picture that did not arrive is missing above as well: nothing to ring.
        content.seenFlags.forEach((seen, g) => {
          if (seen && zone[g]) drawAnswerEllipse(page, at.centres[g]!.x, at.centres[g]!.y, 0.62 * at.size, 0.62 * at.size, 1.6);
        });
      }
    } else {
      drawPictures(page, await images(content.answerZone), gridPositions(n, ...MISSING_AREA));
      drawCentredText(page, say("缺的图画 / 写在这里：", "Draw the missing one:"), MISSING_LABEL_BASELINE, { font, size: 11, color: subtitleGrey });
      const side = MISSING_BOX.side;
      const bx = pageWidth / 2 - side / 2;
      page.drawRectangle({ x: bx, y: MISSING_BOX.bottom, width: side, height: side, borderColor: color(boxInk), borderWidth: 1.2 });
      if (params.withAnswer && content.missingSlug) {
        const img = await sheet.image(content.missingSlug);
        if (img) {
          page.drawImage(img, { x: bx + 12, y: MISSING_BOX.bottom + 12, width: side - 24, height: side - 24 });
          drawAnswerEllipse(page, pageWidth / 2, MISSING_BOX.bottom + side / 2, 0.46 * side, 0.46 * side, 1.6);
        }
      }
    }
    await drawFooter(
      sheet,
      page,
      theme,
      params.withAnswer ? "答案版（红圈为正确答案）" : "记不住没关系，多练几次，脑子的'暂存盘'会越来越大！",
      params.withAnswer ? "Answer key" : "Keep practicing — your memory grows!",
      params.decorate,
    );
    drawBrandLines(sheet, page, BRAND_ENGLISH);
  }
  return finishSheetDocument(sheet, options);
}

export const pictureMemoryPdf: SheetBuilder<PictureMemoryParams> = { code: "picture-memory", generatePdf: generatePictureMemoryPdf };
