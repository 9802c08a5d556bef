// The spot-diff sheet's document: params, content and drawing. Its panel and record are in
// spotDiff.tsx, so the document worker loads this without the page's UI.
import { LineCapStyle, type PDFPage } from "pdf-lib";
import type { GenerateOptions, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  color,
  drawBrandLines,
  drawCentredText,
  drawFooterCaption,
  drawText,
  finishSheetDocument,
  pageWidth,
  setupSheetDocument,
  themeInk,
  type SheetDocument,
} from "../../framework/document";
import { answerRed } from "../../framework/countTopics";
import { mulberry32, pickByHash, seedOr1, shuffle, type Rng } from "../../framework/random";
import { textWidth } from "../../framework/text";
import { spotDiffThemes, type SpotDiffTheme } from "./spotDiffData";
import { storedSeed } from "../../framework/storedParams";
import { startSheetPage } from "../../framework/sheetPage";

export { spotDiffThemes, type SpotDiffTheme };

// ---------------------------------------------------------------------------
// 1. Params and defaults

export type SpotDiffDifficulty = "starter" | "easy" | "medium" | "hard" | "expert";

export interface SpotDiffParams {
  difficulty: SpotDiffDifficulty;
  count: number;
  decorate: boolean;
  withAnswer: boolean;
  seed: number;
  [key: string]: unknown;
}

export const spotDiffDefaults: SpotDiffParams = {
  difficulty: "easy",
  count: 4,
  decorate: true,
  withAnswer: false,
  seed: 1,
};

export type DiffKind = "REMOVE" | "ADD" | "SIZE" | "MOVE" | "CHANGE";
export const diffKinds: readonly DiffKind[] = ["REMOVE", "ADD", "SIZE", "MOVE", "CHANGE"];

export interface SpotDiffLevel {
  label: string;
  objects: number;
  diffs: number;
  /** In the order of diffKinds. */
  weights: readonly [number, number, number, number, number];
}

export const spotDiffLevels: Readonly<Record<SpotDiffDifficulty, SpotDiffLevel>> = {
  starter: { label: "入门", objects: 8, diffs: 3, weights: [4, 4, 1, 0, 1] },
  easy: { label: "简单", objects: 10, diffs: 5, weights: [3, 3, 1, 1, 2] },
  medium: { label: "中等", objects: 12, diffs: 8, weights: [2, 2, 2, 2, 2] },
  hard: { label: "困难", objects: 13, diffs: 10, weights: [1, 1, 2, 2, 4] },
  expert: { label: "专家", objects: 14, diffs: 12, weights: [1, 1, 2, 3, 5] },
};

export const spotDiffDifficulties = Object.keys(spotDiffLevels) as SpotDiffDifficulty[];
const englishLevel: Record<SpotDiffDifficulty, string> = { starter: "Starter", easy: "Easy", medium: "Medium", hard: "Hard", expert: "Expert" };
export const spotDiffCountRange = [1, 15] as const;

/** Stored records may hold what the panel never offers; bring them into its ranges. */
export function normalizeSpotDiffParams(raw: Partial<SpotDiffParams> | null | undefined): SpotDiffParams {
  const p = { ...spotDiffDefaults, ...(raw ?? {}) };
  const count = typeof p.count === "number" && Number.isFinite(p.count) ? Math.round(p.count) : spotDiffDefaults.count;
  return {
    ...p,
    difficulty: Object.prototype.hasOwnProperty.call(spotDiffLevels, p.difficulty) ? p.difficulty : spotDiffDefaults.difficulty,
    count: Math.min(spotDiffCountRange[1], Math.max(spotDiffCountRange[0], count)),
    decorate: p.decorate !== false,
    withAnswer: p.withAnswer === true,
    seed: storedSeed(p.seed),
  };
}

export function spotDiffPageCount(params: SpotDiffParams): number {
  return Math.max(1, normalizeSpotDiffParams(params).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface SceneObject {
  id: number;
  emoji: string;
  /** Centre as fractions of the panel, y from the bottom. */
  x: number;
  y: number;
  size: number;
}

export interface Difference {
  type: DiffKind;
  pos: [number, number];
  index: number;
  /** The object it is made on: the removed one of scene A, else the one of scene B. */
  id: number;
}

export interface SpotDiffPage {
  sceneA: SceneObject[];
  sceneB: SceneObject[];
  diffs: Difference[];
  theme: SpotDiffTheme;
  difficulty: SpotDiffDifficulty;
}

const COLUMNS = 5;
const ROWS = 4;
/** Space kept between a picture and its panel's border, in pt. */
const PANEL_MARGIN = 2;
const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The centre range (fractions) that keeps a picture of this size inside its panel. */
function fitRange(size: number): { x: [number, number]; y: [number, number] } {
  const mx = (size / 2 + PANEL_MARGIN) / PANEL_WIDTH;
  const my = (size / 2 + PANEL_MARGIN) / PANEL_HEIGHT;
  return { x: [mx, 1 - mx], y: [my, 1 - my] };
}

/** Moves an object's centre just far enough that its whole picture lies inside the panel. */
export function fitInPanel(o: SceneObject): void {
  const r = fitRange(o.size);
  o.x = clamp(o.x, r.x[0], r.x[1]);
  o.y = clamp(o.y, r.y[0], r.y[1]);
}

/** Share of a picture's square its drawing may share with a neighbour's (the corners are mostly empty). */
const OVERLAP_ALLOWED = 0.1;

/** Whether the picture would overlap another of the scene beyond their empty margins. */
export function crowds(o: SceneObject, scene: readonly SceneObject[]): boolean {
  return scene.some((b) => {
    if (b.id === o.id) return false;
    const reach = ((o.size + b.size) / 2) * (1 - 2 * OVERLAP_ALLOWED);
    return Math.abs(o.x - b.x) * PANEL_WIDTH < reach && Math.abs(o.y - b.y) * PANEL_HEIGHT < reach;
  });
}

export function jitterSlot(c: number, r: number, rng: Rng): [number, number] {
  const x = (c + 0.5) / COLUMNS + (rng() - 0.5) * (1 / COLUMNS) * 0.3;
  const y = (r + 0.5) / ROWS + (rng() - 0.5) * (1 / ROWS) * 0.3;
  return [clamp(x, 0.06, 0.94), clamp(y, 0.08, 0.92)];
}

function placeObject(id: number, slot: readonly [number, number], pool: readonly string[], rng: Rng): SceneObject {
  const [x, y] = jitterSlot(slot[0], slot[1], rng);
  const emoji = pool[Math.floor(rng() * pool.length)]!;
  const size = 40 + rng() * 8;
  return { id, emoji, x, y, size };
}

export function buildScene(objects: number, pool: readonly string[], rng: Rng): { scene: SceneObject[]; free: [number, number][] } {
  const slots: [number, number][] = [];
  for (let r = 0; r < ROWS; r++) for (let c = 0; c < COLUMNS; c++) slots.push([c, r]);
  const order = shuffle(slots, rng);
  const used = Math.min(objects, order.length);
  const scene = order.slice(0, used).map((slot, k) => placeObject(k, slot, pool, rng));
  scene.forEach(fitInPanel);
  return { scene, free: order.slice(used) };
}

export function pickDiffKinds(level: SpotDiffLevel, rng: Rng): DiffKind[] {
  const total = level.weights.reduce((a, b) => a + b, 0);
  const kinds: DiffKind[] = [];
  for (let d = 0; d < level.diffs; d++) {
    let t = rng() * total;
    let kind: DiffKind = diffKinds[diffKinds.length - 1]!;
    for (let k = 0; k < diffKinds.length; k++) {
      const w = level.weights[k]!;
      if (w === 0) continue;
      t -= w;
      if (t <= 0) {
        kind = diffKinds[k]!;
        break;
      }
    }
    kinds.push(kind);
  }
  return kinds;
}

export function changeCandidates(theme: SpotDiffTheme, emoji: string): readonly string[] {
  const alt = theme.alternates[emoji];
  if (alt && alt.length > 0) return alt;
  return theme.pool.filter((k) => k !== emoji);
}

export function spotDiffTheme(seed: unknown, pageIndex: number): SpotDiffTheme {
  return pickByHash(seedOr1(seed) * 37 + pageIndex * 101, spotDiffThemes);
}

export function makeSpotDiffPage(raw: Partial<SpotDiffParams>, i: number): SpotDiffPage {
  const params = normalizeSpotDiffParams(raw);
  const rng = mulberry32(seedOr1(params.seed) * 7919 + i * 131);
  const theme = spotDiffTheme(params.seed, i);
  const level = spotDiffLevels[params.difficulty];

  const { scene: sceneA, free } = buildScene(level.objects, theme.pool, rng);
  const kinds = pickDiffKinds(level, rng);
  const victims = shuffle(
    sceneA.map((o) => o.id),
    rng,
  );
  const sceneB = sceneA.map((o) => ({ ...o }));
  const diffs: Difference[] = [];
  const record = (type: DiffKind, o: SceneObject) => diffs.push({ type, pos: [o.x, o.y], index: diffs.length + 1, id: o.id });
  // the answer ring of a difference here would stay clear of every ring drawn so far
  const ringFree = (o: SceneObject) => diffs.every((d) => ringsApart(d.pos, [o.x, o.y]));
  let nextId = level.objects;
  let nextFree = 0;
  let nextVictim = 0;

  for (const planned of kinds) {
    let kind = planned;
    if (kind === "ADD") {
      const slot = free[nextFree];
      if (slot) {
        nextFree++;
        const added = placeObject(nextId, slot, theme.pool, rng);
        fitInPanel(added);
        // an addition landing on a moved or grown picture, or whose ring would meet another, becomes a change of another one
        if (!crowds(added, sceneB) && ringFree(added)) {
          nextId++;
          sceneB.push(added);
          record("ADD", added);
          continue;
        }
      }
      kind = "CHANGE";
    }
    // the next victim whose ring would not meet an earlier one; the others are passed over
    let at = -1;
    while (nextVictim < victims.length && at < 0) {
      const id = victims[nextVictim++]!;
      at = sceneB.findIndex((o) => o.id === id && ringFree(o));
    }
    if (at < 0) continue;
    const obj = sceneB[at]!;
    switch (kind) {
      case "REMOVE":
        sceneB.splice(at, 1);
        record("REMOVE", obj);
        break;
      case "SIZE": {
        const drawn = rng() < 0.5 ? 0.6 : 1.55;
        const base = { ...obj };
        // a picture grown into its neighbours is made smaller instead
        for (const factor of drawn > 1 ? [drawn, 0.6] : [drawn]) {
          Object.assign(obj, base, { size: clamp(base.size * factor, 26, 66) });
          fitInPanel(obj);
          if (!crowds(obj, sceneB) && ringFree(obj)) break;
        }
        record("SIZE", obj);
        break;
      }
      case "MOVE": {
        const sx = rng() < 0.5 ? -1 : 1;
        const sy = rng() < 0.5 ? -1 : 1;
        const dx = sx * (0.04 + rng() * 0.04);
        const dy = sy * (0.06 + rng() * 0.05);
        // a move that the panel's border would cut short goes the other way, so it always shows
        const r = fitRange(obj.size);
        const along = (v: number, d: number, [lo, hi]: [number, number]) => (v + d < lo || v + d > hi ? clamp(v - d, lo, hi) : v + d);
        // the drawn direction unless it lands on another picture; then the first mirrored one that does not
        const [x0, y0] = [obj.x, obj.y];
        const free = ([fx, fy]: readonly [number, number]) => {
          obj.x = along(x0, fx * dx, r.x);
          obj.y = along(y0, fy * dy, r.y);
          return !crowds(obj, sceneB) && ringFree(obj);
        };
        if (([[1, 1], [-1, 1], [1, -1], [-1, -1]] as const).some(free)) {
          record("MOVE", obj);
        } else {
          // boxed in on every side: taken away instead, which needs no room
          [obj.x, obj.y] = [x0, y0];
          sceneB.splice(at, 1);
          record("REMOVE", obj);
        }
        break;
      }
      case "CHANGE": {
        const candidates = changeCandidates(theme, obj.emoji);
        obj.emoji = candidates[Math.floor(rng() * candidates.length)]!;
        record("CHANGE", obj);
        break;
      }
    }
  }
  // differences passed over for their rings leave the page short: additions in the free slots left make up for them
  while (diffs.length < level.diffs && nextFree < free.length) {
    const added = placeObject(nextId, free[nextFree++]!, theme.pool, rng);
    fitInPanel(added);
    if (crowds(added, sceneB) || !ringFree(added)) continue;
    nextId++;
    sceneB.push(added);
    record("ADD", added);
  }
  return { sceneA, sceneB, diffs, theme, difficulty: params.difficulty };
}

/**
 * The differences a child can find once the pictures are drawn, numbered 1..n: a removal shows
 * only when scene A draws the object, an addition when scene B draws it, a resize or move when
 * both do, a change when either does. `drawn(key)` tells whether the sheet drew that picture.
 */
export function findableDifferences(page: SpotDiffPage, drawn: (key: string) => boolean): Difference[] {
  const before = new Map(page.sceneA.map((o) => [o.id, o]));
  const after = new Map(page.sceneB.map((o) => [o.id, o]));
  const out: Difference[] = [];
  for (const d of page.diffs) {
    const a = before.get(d.id);
    const b = after.get(d.id);
    const seenA = a !== undefined && drawn(a.emoji);
    const seenB = b !== undefined && drawn(b.emoji);
    const findable = d.type === "REMOVE" ? seenA : d.type === "ADD" ? seenB : d.type === "CHANGE" ? seenA || seenB : seenA && seenB;
    if (findable) out.push({ ...d, index: out.length + 1 });
  }
  return out;
}

/** Where a ring is drawn: on its difference, pulled in so that the whole ring stays in the panel. */
export function ringCentre(bottom: number, pos: readonly [number, number]): [number, number] {
  const [X, Y] = panelPoint(bottom, pos[0], pos[1]);
  const inset = RING_RADIUS + RING_WIDTH / 2 + 1;
  return [clamp(X, PANEL_X + inset, PANEL_X + PANEL_WIDTH - inset), clamp(Y, bottom + inset, bottom + PANEL_HEIGHT - inset)];
}

/** Whether the answer rings of differences at these two places stay clear of each other. */
export function ringsApart(a: readonly [number, number], b: readonly [number, number]): boolean {
  const [ax, ay] = ringCentre(LOWER_PANEL_BOTTOM, a);
  const [bx, by] = ringCentre(LOWER_PANEL_BOTTOM, b);
  return Math.hypot(ax - bx, ay - by) >= 2 * RING_RADIUS + RING_WIDTH + RING_GAP;
}

/** "①".."⑫" for 1..12, plain digits above. */
export function circledNumber(n: number): string {
  return n >= 1 && n <= 12 ? String.fromCodePoint(0x2460 + n - 1) : String(n);
}

/** Every picture a document may draw. */
export function spotDiffImageKeys(): string[] {
  const keys = new Set<string>();
  for (const t of spotDiffThemes) {
    keys.add(t.start);
    keys.add(t.end);
    t.ambient.forEach((k) => keys.add(k));
    t.pool.forEach((k) => keys.add(k));
    Object.values(t.alternates).forEach((list) => list.forEach((k) => keys.add(k)));
  }
  return [...keys];
}

// ---------------------------------------------------------------------------
// 3. Drawing

const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const SUBTITLE_BASELINE = 704;
export const PANEL_X = 50;
export const PANEL_WIDTH = 495;
export const PANEL_HEIGHT = 225;
export const UPPER_PANEL_BOTTOM = 455;
export const LOWER_PANEL_BOTTOM = 205;
const panelBorder: RgbFraction = [0.65, 0.65, 0.7];
const PANEL_LABEL_SIZE = 12;
const PANEL_LABEL_RISE = 4;
export const RING_RADIUS = 22;
const RING_WIDTH = 1.5;
/** Room kept between two answer rings. */
const RING_GAP = 1;
const RING_ARCS = 24;
const RING_LABEL_DX = 18;
const RING_LABEL_DY = 14;
const RING_LABEL_SIZE = 13;
const TALLY_BASELINE = 165;
const TALLY_SIZE = 10;
const tallyGrey: RgbFraction = [0.43, 0.43, 0.43];
const TALLY_GAP = 12;
const TALLY_RADIUS = 7;
const TALLY_PITCH = 28;
const TALLY_CENTRE_Y = 169;
const tallyBorder: RgbFraction = [0.55, 0.55, 0.6];
const tallyDigitInk: RgbFraction = [0.7, 0.7, 0.72];
const TALLY_DIGIT_BASELINE = 164.5;
const BRAND_BASELINE = 50;

export const panelPoint = (bottom: number, x: number, y: number): [number, number] => [PANEL_X + x * PANEL_WIDTH, bottom + y * PANEL_HEIGHT];

async function drawScene(sheet: SheetDocument, page: PDFPage, scene: readonly SceneObject[], bottom: number): Promise<void> {
  page.drawRectangle({ x: PANEL_X, y: bottom, width: PANEL_WIDTH, height: PANEL_HEIGHT, color: color([1, 1, 1]), borderColor: color(panelBorder), borderWidth: 0.8 });
  const images = await Promise.all(scene.map((o) => sheet.image(o.emoji)));
  scene.forEach((o, k) => {
    const img = images[k];
    if (!img) return;
    const [cx, cy] = panelPoint(bottom, o.x, o.y);
    page.drawImage(img, { x: cx - o.size / 2, y: cy - o.size / 2, width: o.size, height: o.size });
  });
}

/** A dashed ring: every other of 24 arcs as a straight segment. */
function drawDashedRing(page: PDFPage, cx: number, cy: number, r: number): void {
  for (let k = 0; k < RING_ARCS; k += 2) {
    const a0 = (2 * Math.PI * k) / RING_ARCS;
    const a1 = (2 * Math.PI * (k + 1)) / RING_ARCS;
    page.drawLine({
      start: { x: cx + r * Math.cos(a0), y: cy + r * Math.sin(a0) },
      end: { x: cx + r * Math.cos(a1), y: cy + r * Math.sin(a1) },
      thickness: RING_WIDTH,
      color: color(answerRed),
      lineCap: LineCapStyle.Round,
    });
  }
}

/** The inked part of a ring number drawn from its baseline start, and for circled digits their disc. */
export interface NumberInk {
  left: number;
  right: number;
  bottom: number;
  top: number;
  disc?: { cx: number; cy: number; r: number };
}

// The circled digits' disc in the CJK font, and the plain digits' height (both fonts), in em.
const CIRCLED_INK = { left: 0.02, right: 0.98, bottom: -0.112, top: 0.847 };
const DIGIT_INK = { bottom: -0.019, top: 0.715 };
/** Room kept between a ring number and any ring's stroke or the panel border. */
const RING_NUMBER_GAP = 0.5;

/** Where a number drawn from (x, y) puts ink: plain digits fill their advance box. */
export function numberInk(circled: boolean, width: number, x: number, y: number): NumberInk {
  const s = RING_LABEL_SIZE;
  if (!circled) return { left: x, right: x + width, bottom: y + DIGIT_INK.bottom * s, top: y + DIGIT_INK.top * s };
  const [left, right, bottom, top] = [x + CIRCLED_INK.left * s, x + CIRCLED_INK.right * s, y + CIRCLED_INK.bottom * s, y + CIRCLED_INK.top * s];
  return { left, right, bottom, top, disc: { cx: (left + right) / 2, cy: (bottom + top) / 2, r: (right - left) / 2 } };
}

/** The nearest and farthest distance of a number's ink from a point. */
function inkReach(ink: NumberInk, x: number, y: number): [number, number] {
  if (ink.disc) {
    const d = Math.hypot(ink.disc.cx - x, ink.disc.cy - y);
    return [Math.max(0, d - ink.disc.r), d + ink.disc.r];
  }
  const near = Math.hypot(Math.max(ink.left - x, 0, x - ink.right), Math.max(ink.bottom - y, 0, y - ink.top));
  return [near, Math.hypot(Math.max(x - ink.left, ink.right - x), Math.max(y - ink.bottom, ink.top - y))];
}

const ringReach = RING_RADIUS + RING_WIDTH / 2 + RING_NUMBER_GAP;
const inkMeetsRing = (ink: NumberInk, [x, y]: readonly [number, number]) => {
  const [near, far] = inkReach(ink, x, y);
  return near < ringReach && far > RING_RADIUS - RING_WIDTH / 2 - RING_NUMBER_GAP;
};
const inkAtEdge = (ink: NumberInk) => {
  const inner = 0.4 + RING_NUMBER_GAP; // half the border's width, and the room kept
  return ink.left <= PANEL_X + inner || ink.right >= PANEL_X + PANEL_WIDTH - inner || ink.bottom <= LOWER_PANEL_BOTTOM + inner || ink.top >= LOWER_PANEL_BOTTOM + PANEL_HEIGHT - inner;
};

/** The rings a number must keep clear of, its own among them, and whether it is a circled digit. */
export interface RingNumberRoom {
  rings: readonly (readonly [number, number])[];
  circled: boolean;
}

/**
 * The number beside a ring: upper right, or mirrored where that would leave the panel. With
 * `avoid`, the place (corner or side) covering the least ink of pictures and other numbers; with
 * `room`, places whose ink meets a ring or the panel border lose to any that do not (a place
 * touching its own ring is first moved off it); over many seeds one of them is always clear.
 */
export function ringLabelAt(X: number, Y: number, width: number, avoid: readonly LabelBox[] = [], room?: RingNumberRoom): [number, number] {
  const top = LOWER_PANEL_BOTTOM + PANEL_HEIGHT;
  const right = PANEL_X + PANEL_WIDTH;
  const x = X + RING_LABEL_DX + width > right - 1 ? X - RING_LABEL_DX - width : X + RING_LABEL_DX;
  const y = Y + RING_LABEL_DY + RING_LABEL_SIZE > top - 1 ? Y - RING_LABEL_DY - RING_LABEL_SIZE : Y + RING_LABEL_DY;
  if (avoid.length === 0 && !room) return [x, y];

  /** The place moved straight away from the own ring until its ink clears the ring's stroke. */
  const offOwnRing = (cx: number, cy: number): [number, number] => {
    for (let step = 0; room && step < 8; step++) {
      const ink = numberInk(room.circled, width, cx, cy);
      const near = inkReach(ink, X, Y)[0];
      if (near >= ringReach) break;
      const mx = (ink.left + ink.right) / 2 - X;
      const my = (ink.bottom + ink.top) / 2 - Y;
      const len = Math.hypot(mx, my) || 1;
      cx += ((ringReach - near + 0.01) * mx) / len;
      cy += ((ringReach - near + 0.01) * my) / len;
    }
    return [cx, cy];
  };
  // the upper right unless that lies on a neighbouring picture or number: then another corner, or a side
  const corners: [number, number][] = (
    [
      [X + RING_LABEL_DX, Y + RING_LABEL_DY],
      [X - RING_LABEL_DX - width, Y + RING_LABEL_DY],
      [X + RING_LABEL_DX, Y - RING_LABEL_DY - RING_LABEL_SIZE],
      [X - RING_LABEL_DX - width, Y - RING_LABEL_DY - RING_LABEL_SIZE],
      // straight beside the ring, just outside it
      [X - width / 2, Y + RING_RADIUS + 2],
      [X - width / 2, Y - RING_RADIUS - 2 - RING_LABEL_SIZE * 0.75],
      [X + RING_RADIUS + 2, Y - RING_LABEL_SIZE * 0.35],
      [X - RING_RADIUS - 2 - width, Y - RING_LABEL_SIZE * 0.35],
    ] as const
  ).map(([cx, cy]) => offOwnRing(cx, cy));
  const inside = corners.filter(([cx, cy]) => cx >= PANEL_X + 1 && cx + width <= right - 1 && cy >= LOWER_PANEL_BOTTOM + 1 && cy + RING_LABEL_SIZE <= top - 1);
  const cover = ([cx, cy]: [number, number]) => {
    let cost = 0;
    for (const b of avoid) {
      const w = Math.min(cx + width, b.x + b.width) - Math.max(cx, b.x);
      const h = Math.min(cy + RING_LABEL_SIZE, b.y + b.height) - Math.max(cy, b.y);
      if (w > 0 && h > 0) cost += w * h * (b.label ? 100 : 1);
    }
    return cost;
  };
  const clashes = ([cx, cy]: [number, number]) => {
    if (!room) return 0;
    const ink = numberInk(room.circled, width, cx, cy);
    return room.rings.filter((c) => inkMeetsRing(ink, c)).length + (inkAtEdge(ink) ? 1 : 0);
  };
  // the place meeting the fewest rings and edges, then covering the least ink (numbers
  // weighing more than pictures); the first of equals
  const pick = (places: readonly [number, number][], fallback: [number, number]): [number, number] => {
    let best = fallback;
    let bestClash = Infinity;
    let bestCost = Infinity;
    for (const at of places) {
      const clash = clashes(at);
      const cost = cover(at);
      if (clash < bestClash || (clash === bestClash && cost < bestCost)) [best, bestClash, bestCost] = [at, clash, cost];
    }
    return best;
  };
  return pick(inside, [x, y]);
}

/** A difference's ring on the lower panel and its number (drawn from `at`, the baseline's start). */
export interface RingNumber {
  index: number;
  ring: [number, number];
  text: string;
  width: number;
  at: [number, number];
}

/**
 * The answer rings of the lower panel and their numbers, in drawing order. `scene` holds the
 * pictures the panel drew; `widthOf` measures a number at the ring number size.
 * Example: `placeRingNumbers(drawnB, diffs, true, (t) => textWidth(cjk, t, 13))[0].text` is "①".
 */
export function placeRingNumbers(scene: readonly SceneObject[], diffs: readonly Difference[], circled: boolean, widthOf: (text: string) => number): RingNumber[] {
  const labels: LabelBox[] = [];
  const rings = diffs.map((d) => ringCentre(LOWER_PANEL_BOTTOM, d.pos));
  return diffs.map((d, k) => {
    const ring = rings[k]!;
    const text = circled ? circledNumber(d.index) : String(d.index);
    const width = widthOf(text);
    const room = { rings, circled: /^[①-⑫]$/u.test(text) };
    const at = ringLabelAt(ring[0], ring[1], width, [...pictureBoxes(scene, d.id), ...labels], room);
    labels.push({ x: at[0], y: at[1], width, height: RING_LABEL_SIZE, label: true });
    return { index: d.index, ring, text, width, at };
  });
}

export interface LabelBox {
  x: number;
  y: number;
  width: number;
  height: number;
  /** Another ring's number rather than a picture. */
  label?: boolean;
}

/** The inked part of each picture of the lower panel but one (its corners stay free for numbers). */
export function pictureBoxes(scene: readonly SceneObject[], except: number): LabelBox[] {
  return scene
    .filter((o) => o.id !== except)
    .map((o) => {
      const [cx, cy] = panelPoint(LOWER_PANEL_BOTTOM, o.x, o.y);
      const h = (o.size * (1 - 2 * OVERLAP_ALLOWED)) / 2;
      return { x: cx - h, y: cy - h, width: 2 * h, height: 2 * h };
    });
}

function drawTally(sheet: SheetDocument, page: PDFPage, n: number): void {
  const font = sheet.fonts.cjk!;
  const label = "找到几处？";
  const tw = textWidth(font, label, TALLY_SIZE);
  const width = tw + TALLY_GAP + 2 * TALLY_RADIUS * n + 2 * TALLY_RADIUS * (n - 1);
  const x0 = (pageWidth - width) / 2;
  drawText(page, label, x0, TALLY_BASELINE, { font, size: TALLY_SIZE, color: tallyGrey });
  for (let k = 0; k < n; k++) {
    const cx = x0 + tw + TALLY_GAP + TALLY_RADIUS + k * TALLY_PITCH;
    page.drawCircle({ x: cx, y: TALLY_CENTRE_Y, size: TALLY_RADIUS, borderColor: color(tallyBorder), borderWidth: 0.8 });
    drawCentredText(page, circledNumber(k + 1), TALLY_DIGIT_BASELINE, { font, size: TALLY_SIZE, color: tallyDigitInk }, cx);
  }
}

export async function generateSpotDiffPdf(raw: SpotDiffParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeSpotDiffParams(raw);
  const sheet = await setupSheetDocument({
    tag: "spot-diff",
    params: raw,
    options,
    imageKeys: spotDiffImageKeys(),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[spot-diff] embed_emoji_failed emoji=${key}`,
  });
  const { cjk, helvetica } = sheet.fonts;
  const pages = spotDiffPageCount(params);
  for (let i = 0; i < pages; i++) {
    const model = makeSpotDiffPage(params, i);
    const { theme } = model;
    // count and ring only what the panels show
    const keys = [...new Set([...model.sceneA, ...model.sceneB].map((o) => o.emoji))];
    const pictures = await Promise.all(keys.map((k) => sheet.image(k)));
    const drawnKeys = new Set(keys.filter((_, k) => pictures[k] !== null));
    const diffs = findableDifferences(model, (k) => drawnKeys.has(k));
    const n = diffs.length;
    const level = spotDiffLevels[model.difficulty];
    const page = await startSheetPage(sheet, theme, {
      frame: params.decorate,
      title: {
        cjkText: theme.title,
        englishText: "Spot the Difference",
        baseline: TITLE_BASELINE,
        pictureSize: TITLE_PICTURE,
        decorate: params.decorate,
      },
      subtitle: {
        left: cjk ? `难度：${level.label}    找出 ${n} 处不同` : `${englishLevel[model.difficulty]} · ${n} differences`,
        right: cjk ? `第 ${i + 1} / ${pages} 页` : `Page ${i + 1} / ${pages}`,
        baseline: SUBTITLE_BASELINE,
        decorate: params.decorate,
      },
    });
    await drawScene(sheet, page, model.sceneA, UPPER_PANEL_BOTTOM);
    await drawScene(sheet, page, model.sceneB, LOWER_PANEL_BOTTOM);
    if (cjk) {
      const style = { font: cjk, size: PANEL_LABEL_SIZE, color: themeInk(theme, 0.36) };
      drawCentredText(page, "原  图", UPPER_PANEL_BOTTOM + PANEL_HEIGHT + PANEL_LABEL_RISE, style);
      drawCentredText(page, "找 不 同", LOWER_PANEL_BOTTOM + PANEL_HEIGHT + PANEL_LABEL_RISE, style);
    }
    if (params.withAnswer) {
      // Helvetica has no circled digits; the fallback ring carries the plain number.
      const font = cjk ?? helvetica;
      const drawnB = model.sceneB.filter((o) => drawnKeys.has(o.emoji));
      for (const r of placeRingNumbers(drawnB, diffs, !!cjk, (t) => textWidth(font, t, RING_LABEL_SIZE))) {
        drawDashedRing(page, r.ring[0], r.ring[1], RING_RADIUS);
        drawText(page, r.text, r.at[0], r.at[1], { font, size: RING_LABEL_SIZE, color: answerRed });
      }
    } else if (cjk) {
      drawTally(sheet, page, n);
    }
    await drawFooterCaption(
      sheet,
      page,
      theme,
      params.withAnswer ? "答案版（红色虚线圈是不同处）" : "仔细看，把不同的地方圈起来！",
      params.withAnswer ? "Answer key" : "Look carefully and circle the differences!",
      params.decorate,
    );
    drawBrandLines(sheet, page, "Mirelo", BRAND_BASELINE);
  }
  return finishSheetDocument(sheet, options);
}

export const spotDiffPdf: SheetBuilder<SpotDiffParams> = { code: "spot-diff", generatePdf: generateSpotDiffPdf };
