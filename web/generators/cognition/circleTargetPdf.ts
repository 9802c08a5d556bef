import { LineCapStyle } from "pdf-lib";
import type { GenerateOptions, ThemedPool, SheetBuilder } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawCentredText,
  drawPageFrame,
  drawText,
  drawTitleRow,
  finishSheetDocument,
  pageHeight,
  pageWidth,
  setupSheetDocument,
  subtitleGrey,
  themeInk,
} from "../../framework/document";
import { allCountTopicImageKeys, countTopicKeys, countTopicLabels, countTopicRows, drawAnswerEllipse } from "../../framework/countTopics";
import { mulberry32, shuffle, toInt32, type Rng } from "../../framework/random";
import { textWidth } from "../../framework/text";
import {
  clampChoice,
  clampCount,
  clampTopic,
  pageSeed,
  seedOr1,
  type SheetParams,
  sheetSwitches,
  smallestPoolSize,
  storedCountCap,
} from "./pictureRowPage";
import { circleTargetNames } from "./circleTargetData";
import { hasChineseName, slugToChinese } from "../../framework/pictureNames";
import { drawingOf, poolWalk, takeDistinct } from "./pictureDrawings";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface CircleTargetParams extends SheetParams {
  groupsPerPage: number;
}

export const circleTargetDefaults: CircleTargetParams = {
  topic: "random",
  groupsPerPage: 4,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const circleTargetGroupChoices = [2, 4, 6] as const;
export const circleTargetGroupSpecs: Readonly<Record<number, { targets: number; distract: number }>> = {
  2: { targets: 5, distract: 5 },
  4: { targets: 4, distract: 4 },
  6: { targets: 3, distract: 3 },
};

export { circleTargetNames };

// The one catalogue picture that neither dictionary names; the list never prints a key.
const unnamedPictures: Readonly<Record<string, string>> = { "sport-utility-vehicle": "越野车" };

// Asked of the whole distractor pool for every group; the dictionaries never change.
const nameByKey = new Map<string, string>();

/** The name the list line prints: the sheet's own name, else the picture dictionaries'. */
export function circleTargetName(key: string): string {
  let name = nameByKey.get(key);
  if (name === undefined) {
    if (Object.prototype.hasOwnProperty.call(circleTargetNames, key)) name = circleTargetNames[key]!;
    else if (hasChineseName(key)) name = slugToChinese(key);
    else name = unnamedPictures[key] ?? key;
    nameByKey.set(key, name);
  }
  return name;
}

export function circleTargetLimit(topic: string, groupsPerPage: number): number {
  const P = topic === "random" ? smallestPoolSize : (countTopicRows.find((t) => t.key === topic)?.pool.length ?? smallestPoolSize);
  return Math.max(1, Math.ceil(P / circleTargetGroupSpecs[groupsPerPage]!.targets));
}

export function normalizeCircleTargetParams(raw: Partial<CircleTargetParams> | null | undefined): CircleTargetParams {
  const p = { ...circleTargetDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    groupsPerPage: clampChoice(p.groupsPerPage, circleTargetGroupChoices, circleTargetDefaults.groupsPerPage),
    count: clampCount(p.count, circleTargetDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

export function circleTargetPageCount(raw: CircleTargetParams): number {
  const p = normalizeCircleTargetParams(raw);
  return Math.max(1, Math.min(p.count, circleTargetLimit(p.topic, p.groupsPerPage)));
}

// ---------------------------------------------------------------------------
// 2. Content

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface CircleTargetItem {
  slug: string;
  isTarget: boolean;
  cx: number;
  cy: number;
  r: number;
}

export interface CircleTargetGroup {
  topicKey: string;
  themeTitle: string;
  theme: ThemedPool;
  targetSlugs: string[];
  items: CircleTargetItem[];
  box: Box;
}

function topicRow(key: string) {
  const row = countTopicRows.find((t) => t.key === key);
  if (!row) throw new Error(`unknown topic: ${key}`);
  return row;
}

export function groupTopicKey(params: Pick<CircleTargetParams, "topic">, hash: number): string {
  return params.topic === "random" ? countTopicKeys[Math.abs(toInt32(hash)) % countTopicKeys.length]! : params.topic;
}

/** Every key of the other pools in table order, first occurrence kept. */
export function distractorPool(topicKey: string): string[] {
  const seen = new Set<string>();
  for (const t of countTopicRows) if (t.key !== topicKey) for (const k of t.pool) seen.add(k);
  return [...seen];
}

const AREA = { left: 50, right: 545, bottom: 100, top: 712 };

export function circleTargetBoxes(groupsPerPage: number): Box[] {
  const gap = groupsPerPage === 2 ? 16 : groupsPerPage === 4 ? 14 : 12;
  const cols = groupsPerPage === 2 ? 1 : 2;
  const rows = groupsPerPage === 2 ? 2 : groupsPerPage === 4 ? 2 : 3;
  const w = (AREA.right - AREA.left - gap * (cols - 1)) / cols;
  const h = (AREA.top - AREA.bottom - gap * (rows - 1)) / rows;
  const out: Box[] = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) out.push({ x: AREA.left + c * (w + gap), y: AREA.top - h - r * (h + gap), w, h });
  }
  return out;
}

export function headerBand(groupsPerPage: number): number {
  return groupsPerPage === 2 ? 32 : 28;
}

const RING_WIDTH = 1.6;
/** Room between a picture's corner and the middle of its answer ring's stroke. */
const RING_CLEAR = 1.5;
/** Room kept between a ring and any other ring or picture, and between a ring and the box or band line. */
const RING_GAP = 2;
/** Room kept between two pictures that carry no ring. */
export const PICTURE_ROOM = 8;

/** The answer ring goes round the picture's whole square, corners included. */
export function ringRadius(r: number): number {
  return r * Math.SQRT2 + RING_CLEAR;
}

/** How far the ring's ink reaches from the picture's centre. */
export function ringReach(r: number): number {
  return ringRadius(r) + RING_WIDTH / 2;
}

type ScatterItem = { slug: string; isTarget: boolean };

/** Where centres may go: a target's ring stays inside the box and below the band line. */
function centreRange(item: ScatterItem, box: Box, topLimit: number, r: number): { x0: number; x1: number; y0: number; y1: number } {
  if (!item.isTarget) return { x0: box.x + 8 + r, x1: box.x + box.w - 8 - r, y0: box.y + 8 + r, y1: topLimit - r };
  const m = ringReach(r) + RING_GAP;
  return { x0: box.x + m, x1: box.x + box.w - m, y0: box.y + m, y1: topLimit + BAND_ROOM - m };
}

/** Whether two pictures stand far enough apart: rings clear of each other and of every other picture's square. */
export function apart(a: { cx: number; cy: number; isTarget: boolean }, b: { cx: number; cy: number; isTarget: boolean }, r: number): boolean {
  const dx = Math.abs(a.cx - b.cx);
  const dy = Math.abs(a.cy - b.cy);
  if (a.isTarget && b.isTarget) return Math.hypot(dx, dy) >= 2 * ringReach(r) + RING_GAP;
  if (a.isTarget || b.isTarget) return Math.hypot(Math.max(0, dx - r), Math.max(0, dy - r)) >= ringReach(r) + RING_GAP;
  return Math.hypot(dx, dy) >= 2 * r + PICTURE_ROOM;
}

/** Pictures stay this far below the band line; a ring may come up to RING_GAP under it. */
const BAND_ROOM = 4;
/** Share of the box that the pictures, with the room their rings need, may claim and still scatter. */
const MAX_DENSITY = 0.45;

/**
 * Picture half side: the share of the box less 2 pt, made smaller where the rings round whole
 * squares would crowd the box (so that pictures still scatter) and where the grid fallback could
 * not give every ring a cell of its own.
 */
export function scatterRadius(box: Box, topLimit: number, n: number, targets = Math.ceil(n / 2)): number {
  const base = Math.max(14, Math.min(38, Math.floor(Math.min(box.w - 16, topLimit - box.y - 8) / (2.6 * Math.sqrt(n)))));
  const area = (box.w - 16) * (topLimit - box.y - 8);
  let r = Math.min(base - 2, gridRadius(box, topLimit, n));
  while (r > 14 && footprint(r, n, targets) > MAX_DENSITY * area) r--;
  return r;
}

/** The area the pictures claim: a disc out to its ring's gap for a target, the keep-off disc for the rest. */
function footprint(r: number, n: number, targets: number): number {
  return Math.PI * (targets * (ringReach(r) + RING_GAP / 2) ** 2 + (n - targets) * (r + PICTURE_ROOM / 2) ** 2);
}

/** The grid of the fallback: columns and rows whose cells are largest, over the ring-safe part of the box. */
function fallbackGrid(box: Box, topLimit: number, n: number): { x: number; y: number; cols: number; rows: number; cw: number; ch: number } {
  const x = box.x + RING_GAP;
  const y = box.y + RING_GAP;
  const W = box.w - 2 * RING_GAP;
  const H = topLimit + BAND_ROOM - RING_GAP - y;
  let cols = 1;
  let best = 0;
  for (let c = 1; c <= n; c++) {
    const side = Math.min(W / c, H / Math.ceil(n / c));
    if (side > best) {
      best = side;
      cols = c;
    }
  }
  const rows = Math.ceil(n / cols);
  return { x, y, cols, rows, cw: W / cols, ch: H / rows };
}

/** The largest half side whose ring, with its gap, fits a cell of the fallback grid. */
function gridRadius(box: Box, topLimit: number, n: number): number {
  const { cw, ch } = fallbackGrid(box, topLimit, n);
  return Math.max(1, Math.floor(((Math.min(cw, ch) - RING_GAP) / 2 - RING_WIDTH / 2 - RING_CLEAR) / Math.SQRT2));
}

export function scatterItems(items: readonly ScatterItem[], rng: Rng, box: Box, topLimit: number): CircleTargetItem[] {
  const n = items.length;
  const r = scatterRadius(box, topLimit, n, items.filter((it) => it.isTarget).length);
  const budget = n * 600;
  let tries = 0;
  const placed: CircleTargetItem[] = [];
  // The ringed pictures need the most room, so they go down first.
  const order = [...items.filter((it) => it.isTarget), ...items.filter((it) => !it.isTarget)];
  for (const item of order) {
    const { x0, x1, y0, y1 } = centreRange(item, box, topLimit, r);
    let spot: CircleTargetItem | null = null;
    while (tries < budget) {
      tries++;
      const cand = { slug: item.slug, isTarget: item.isTarget, cx: x0 + rng() * (x1 - x0), cy: y0 + rng() * (y1 - y0), r };
      if (placed.every((p) => apart(p, cand, r))) {
        spot = cand;
        break;
      }
    }
    if (!spot) {
      // A picture dropped without the distance test could hide a target or cut a ring; the
      // group is laid out again on a jittered grid, one picture and its ring to a cell.
      console.log(`[circle-target] scatter fallback slug=${item.slug} tries=${tries}`);
      return gridItems(items, rng, box, topLimit, r);
    }
    placed.push(spot);
  }
  return items.map((item) => placed[order.indexOf(item)]!);
}

/**
 * The items on the cells of a grid over the box below the band, in shuffled cells, each jittered
 * inside its cell so far that its ring (drawn or not) stays in the cell: no ring can meet another
 * ring or picture. The radius shrinks only when the cells cannot hold it.
 */
export function gridItems(items: readonly ScatterItem[], rng: Rng, box: Box, topLimit: number, radius: number): CircleTargetItem[] {
  const n = items.length;
  const { x, y, cols, rows, cw, ch } = fallbackGrid(box, topLimit, n);
  const r = Math.min(radius, gridRadius(box, topLimit, n));
  const room = 2 * (ringReach(r) + RING_GAP / 2);
  const cells = shuffle(
    Array.from({ length: cols * rows }, (_, i) => i),
    rng,
  ).slice(0, n);
  return items.map((item, i) => {
    const cell = cells[i]!;
    const cx = x + (cell % cols) * cw + cw / 2 + (rng() - 0.5) * Math.max(0, cw - room);
    const cy = y + Math.floor(cell / cols) * ch + ch / 2 + (rng() - 0.5) * Math.max(0, ch - room);
    return { slug: item.slug, isTarget: item.isTarget, cx, cy, r };
  });
}

let namesByDrawing: Map<string, Set<string>> | null = null;

/** Whether no other key of the catalogue draws the key's picture under another name. */
export function namedAlone(key: string): boolean {
  if (!namesByDrawing) {
    namesByDrawing = new Map();
    for (const k of allCountTopicImageKeys()) {
      const d = drawingOf(k);
      if (!namesByDrawing.has(d)) namesByDrawing.set(d, new Set());
      namesByDrawing.get(d)!.add(circleTargetName(k));
    }
  }
  const names = namesByDrawing.get(drawingOf(key));
  return !names || names.size <= 1;
}

export function buildCircleTargetPage(raw: CircleTargetParams, page: number): CircleTargetGroup[] {
  const p = normalizeCircleTargetParams(raw);
  const spec = circleTargetGroupSpecs[p.groupsPerPage]!;
  const boxes = circleTargetBoxes(p.groupsPerPage);
  const band = headerBand(p.groupsPerPage);
  const groups: CircleTargetGroup[] = [];
  /** Drawing → the name the page's lists give it. */
  const pageNames = new Map<string, string>();
  for (let o = 0; o < p.groupsPerPage; o++) {
    const h = pageSeed(p.seed, page) * 37 + o * 101;
    const u = mulberry32(h);
    const topicKey = groupTopicKey(p, h);
    const theme = topicRow(topicKey);
    // The window, passing over keys a child could not name from the picture: a picture twice
    // in the list, a name twice, a picture another key draws under another name (a toy car drawn
    // as the car), or a picture this page already names otherwise.
    const names = new Set<string>();
    const drawings = new Set<string>();
    const targets: string[] = [];
    for (const key of poolWalk(theme.pool, spec.targets, seedOr1(p.seed) * 7919, page * p.groupsPerPage + o)) {
      if (targets.length >= spec.targets) break;
      const name = circleTargetName(key);
      const d = drawingOf(key);
      if (names.has(name) || drawings.has(d) || !namedAlone(key)) continue;
      if (pageNames.has(d) && pageNames.get(d) !== name) continue;
      names.add(name);
      drawings.add(d);
      targets.push(key);
    }
    for (const key of targets) pageNames.set(drawingOf(key), circleTargetName(key));
    // A distractor drawn like a target, or named as one (a 奶牛 is a 牛), would be a second,
    // unnamed right answer.
    const called = (k: string) => {
      const name = circleTargetName(k);
      for (const n of names) if (name.endsWith(n)) return true;
      return false;
    };
    const distractors = takeDistinct(
      shuffle(
        distractorPool(topicKey).filter((k) => !drawings.has(drawingOf(k)) && !called(k)),
        u,
      ),
      spec.distract,
    );
    const items = shuffle(
      [...targets.map((slug) => ({ slug, isTarget: true })), ...distractors.map((slug) => ({ slug, isTarget: false }))],
      u,
    );
    const box = boxes[o]!;
    groups.push({
      topicKey,
      themeTitle: countTopicLabels[topicKey]!,
      theme,
      targetSlugs: targets,
      items: scatterItems(items, u, box, box.y + box.h - band - 4),
      box,
    });
  }
  return groups;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = pageHeight - 80;
const TITLE_PICTURE = 30;
const TITLE_GAP = 12;
const SUBTITLE_BASELINE = pageHeight - 108;
const SUBTITLE_SIZE = 10.5;
const FOOTER_BASELINE = 70;
const LIST_SIZE: Readonly<Record<number, number>> = { 2: 14, 4: 12, 6: 10 };
// 8 pt each side, and some room for the viewer's own measure of the text.
const LIST_MARGIN = 24;

export function listLine(targets: readonly string[], cjk: boolean): string {
  return listParts(targets, cjk).join("");
}

/** The list line in pieces that may be broken between: the first carries the lead-in. */
export function listParts(targets: readonly string[], cjk: boolean): string[] {
  // The fallback font has no Chinese names or 、; the image keys, spelt as words, stand in.
  const names = cjk ? targets.map(circleTargetName) : targets.map((k) => k.replace(/-/g, " "));
  const lead = cjk ? "圈出：" : "Circle: ";
  const sep = cjk ? "、" : ", ";
  return names.map((name, i) => (i === 0 ? lead : "") + name + (i < names.length - 1 ? sep : ""));
}

export interface ListLayout {
  lines: string[];
  size: number;
  /** Baselines, top line first. */
  baselines: number[];
}

const ONE_LINE_MIN = 9;
const TWO_LINE_MIN = 6;

/**
 * The list in the header band: one line at the sheet's size, lowered while too wide; a list
 * that would need a size under 9 pt is broken into two balanced lines that fit the band.
 */
export function layoutList(parts: readonly string[], width: (text: string, size: number) => number, maxWidth: number, startSize: number, bandBottom: number, band: number): ListLayout {
  const whole = parts.join("");
  let size = startSize;
  while (size > 7 && width(whole, size) > maxWidth) size -= 0.5;
  if (width(whole, size) <= maxWidth && (size >= ONE_LINE_MIN || parts.length < 2)) {
    return { lines: [whole], size, baselines: [bandBottom + (band - size) / 2 + 1] };
  }
  let cut = 1;
  let worst = Infinity;
  for (let k = 1; k < parts.length; k++) {
    const w = Math.max(width(parts.slice(0, k).join(""), 10), width(parts.slice(k).join(""), 10));
    if (w < worst) {
      worst = w;
      cut = k;
    }
  }
  const lines = [parts.slice(0, cut).join(""), parts.slice(cut).join("")];
  size = Math.min(startSize, Math.floor(((band - 4) / 2.2) * 2) / 2);
  while (size > TWO_LINE_MIN && lines.some((l) => width(l, size) > maxWidth)) size -= 0.5;
  const lower = bandBottom + (band - 2.15 * size) / 2 + 0.2 * size;
  return { lines, size, baselines: [lower + 1.15 * size, lower] };
}

export async function generateCircleTargetPdf(raw: CircleTargetParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeCircleTargetParams(raw);
  const sheet = await setupSheetDocument({ tag: "circle-target", params: raw, options, imageKeys: allCountTopicImageKeys(), preloadLog: "preload_slugs" });
  const pages = circleTargetPageCount(params);
  const band = headerBand(params.groupsPerPage);
  const cjk = sheet.fonts.cjk !== null;
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  for (let i = 0; i < pages; i++) {
    const groups = buildCircleTargetPage(params, i);
    const theme = groups[0]!.theme;
    const page = addSheetPage(sheet);
    if (params.decorate) await drawPageFrame(sheet, page, theme);
    await drawTitleRow(sheet, page, theme, {
      cjkText: "我说你圈",
      englishText: "Circle Target",
      baseline: TITLE_BASELINE,
      pictureSize: TITLE_PICTURE,
      gap: TITLE_GAP,
      size: 26,
      decorate: params.decorate,
    });
    const left = cjk ? `每页 ${params.groupsPerPage} 组小练习 · 把名单里的圈起来` : `${params.groupsPerPage} groups per page`;
    const right = cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`;
    const wl = textWidth(font, left, SUBTITLE_SIZE);
    const x = (pageWidth - (wl + 14 + textWidth(font, right, SUBTITLE_SIZE))) / 2;
    drawText(page, left, x, SUBTITLE_BASELINE, { font, size: SUBTITLE_SIZE, color: subtitleGrey });
    drawText(page, right, x + wl + 14, SUBTITLE_BASELINE, { font, size: SUBTITLE_SIZE, color: themeInk(theme, 0.36) });

    for (const g of groups) {
      const { box } = g;
      const top = box.y + box.h;
      page.drawRectangle({ x: box.x, y: box.y, width: box.w, height: box.h, color: color([1, 1, 1]), borderColor: color(themeInk(g.theme, 0.22)), borderWidth: 1.2 });
      const tint = themeInk(g.theme, 0.18).map((v) => Math.min(1, v + 0.55)) as [number, number, number];
      page.drawRectangle({ x: box.x, y: top - band, width: box.w, height: band, color: color(tint) });
      page.drawLine({ start: { x: box.x, y: top - band }, end: { x: box.x + box.w, y: top - band }, thickness: 0.8, color: color(themeInk(g.theme, 0.22)), lineCap: LineCapStyle.Round });
      const list = layoutList(listParts(g.targetSlugs, cjk), (t, size) => textWidth(font, t, size), box.w - LIST_MARGIN, LIST_SIZE[params.groupsPerPage]!, top - band, band);
      list.lines.forEach((line, k) =>
        drawCentredText(page, line, list.baselines[k]!, { font, size: list.size, color: themeInk(g.theme, 0.42) }, box.x + box.w / 2),
      );
      const drawn = new Set<CircleTargetItem>();
      for (const it of g.items) {
        const pic = await sheet.image(it.slug);
        if (!pic) continue;
        page.drawImage(pic, { x: it.cx - it.r, y: it.cy - it.r, width: 2 * it.r, height: 2 * it.r });
        drawn.add(it);
      }
      // A ring around an empty place would mark an answer the child cannot see.
      if (params.withAnswer) for (const it of g.items) if (it.isTarget && drawn.has(it)) drawAnswerEllipse(page, it.cx, it.cy, ringRadius(it.r), ringRadius(it.r), RING_WIDTH);
    }

    drawCentredText(
      page,
      params.withAnswer ? (cjk ? "答案版（红圈为目标）" : "Answer key") : cjk ? "看清每个小框上方的名字，把它们都圈出来！" : "Circle each item on the list above.",
      FOOTER_BASELINE,
      { font, size: SUBTITLE_SIZE, color: themeInk(theme, 0.4) },
    );
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const circleTargetPdf: SheetBuilder<CircleTargetParams> = { code: "circle-target", generatePdf: generateCircleTargetPdf };
