// The maze sheet's document: params, content and drawing. Its panel and record are in
// maze.tsx, so the document worker loads this without the page's UI.
import { PDFNumber, PDFOperator, popGraphicsState, pushGraphicsState, rgb, type PDFImage, type PDFOperatorNames, type PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme, Rgb255, RgbFraction, SheetBuilder } from "../../framework/contract";
import {
  addSheetPage,
  color,
  drawBrandLines,
  drawFooterCaption,
  drawPageFrame,
  drawRule,
  drawSubtitleRow,
  drawText,
  drawTitleRow,
  finishSheetDocument,
  pageWidth,
  pageHeight,
  paperColor,
  setupSheetDocument,
  themeInk,
  titleInk,
  type SheetDocument,
} from "../../framework/document";
import { pageSeed } from "../../framework/random";
import { textWidth } from "../../framework/text";
import {
  makeSquareMaze,
  makeSubMaze,
  pickMazeAlgorithm,
  pickMazeLayout,
  pickMazeTopology,
  type HexMaze,
  type Maze,
  type PolarMaze,
  type SquareMaze,
} from "./mazeConstruction";
import { mazeShapeLabels, mazeShapes, mazeThemes, type MazeDifficulty, type MazeShape } from "./mazeData";
import { themeFrameKeys } from "../../framework/countTopicFrame";
import { storedSeed } from "../../framework/storedParams";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface MazeParams {
  difficulty: string;
  shape: string;
  /** Missing reads as "single" (and "square", "dfs" below), as in older records. */
  layout?: string;
  topology?: string;
  algorithm?: string;
  count: number;
  decorate: boolean;
  withSolution: boolean;
  seed: number;
  [key: string]: unknown;
}

export const mazeDefaults: MazeParams = {
  difficulty: "easy",
  shape: "random",
  layout: "mixed",
  topology: "mixed",
  algorithm: "mixed",
  count: 5,
  decorate: true,
  withSolution: false,
  seed: 1,
};

export const mazeCountRange = [1, 20] as const;

export const difficultyKeys = ["easy", "medium", "hard"] as const;
/** Helvetica cannot draw the Chinese labels. */
const difficultyEnglish: Readonly<Record<MazeDifficulty, string>> = { easy: "Easy", medium: "Medium", hard: "Hard" };

/** Stored params brought into the panel's ranges; layout, topology and algorithm keep their own readings. */
export function normalizeMazeParams(raw: Partial<MazeParams> | null | undefined): MazeParams {
  const p = raw ?? {};
  const count = typeof p.count === "number" && Number.isFinite(p.count) ? Math.round(p.count) : mazeDefaults.count;
  const text = (v: unknown) => (typeof v === "string" ? v : undefined);
  return {
    ...p,
    difficulty: difficultyKeys.includes(p.difficulty as MazeDifficulty) ? p.difficulty! : mazeDefaults.difficulty,
    shape: p.shape === "random" || mazeShapes.includes(p.shape as MazeShape) ? p.shape! : mazeDefaults.shape,
    layout: text(p.layout),
    topology: text(p.topology),
    algorithm: text(p.algorithm),
    count: Math.min(mazeCountRange[1], Math.max(mazeCountRange[0], count)),
    decorate: p.decorate !== false,
    withSolution: p.withSolution === true,
    seed: storedSeed(p.seed),
  };
}

// ---------------------------------------------------------------------------
// 2. Page plan

const AREA_LEFT = 60;
const AREA_BOTTOM = 120;
export const AREA_WIDTH = 475;
export const AREA_HEIGHT = 552;
const AREA_TOP = AREA_BOTTOM + AREA_HEIGHT;
const CELL_GAP = 16;
export const LABEL_BAND = 22;
const TITLE_BASELINE = 730;
const TITLE_PICTURE = 36;
const SUBTITLE_BASELINE = 704;
const LABEL_PICTURE = 14;

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export type MazePageKind = "square" | "one" | "duo" | "quad";

export interface MazePagePlan {
  kind: MazePageKind;
  mazes: Maze[];
  /** Where each maze is drawn; the cell (with its label band) for pages of two or four. */
  boxes: Box[];
  cells: Box[];
}

export const mazeArea: Box = { x: AREA_LEFT, y: AREA_BOTTOM, w: AREA_WIDTH, h: AREA_HEIGHT };

function cellGrid(n: 2 | 4): Box[] {
  const columns = n === 4 ? 2 : 1;
  const w = n === 4 ? 229.5 : 475;
  const h = 268;
  return Array.from({ length: n }, (_, i) => {
    const col = i % columns;
    const row = Math.floor(i / columns);
    const top = AREA_TOP - row * (h + CELL_GAP);
    return { x: AREA_LEFT + col * (w + CELL_GAP), y: top - h, w, h };
  });
}

export function planMazePage(raw: Partial<MazeParams>, pageIndex: number): MazePagePlan {
  const params = normalizeMazeParams(raw);
  const layout = pickMazeLayout(params, pageIndex);
  if (layout === "duo" || layout === "quad") {
    const cells = cellGrid(layout === "duo" ? 2 : 4);
    const boxes = cells.map((c) => ({ x: c.x, y: c.y, w: c.w, h: c.h - LABEL_BAND }));
    const mazes = boxes.map((b, k) => makeSubMaze(params, pageIndex, k, b.w, b.h));
    return { kind: layout, mazes, boxes, cells };
  }
  const topology = pickMazeTopology(params, pageIndex);
  if (topology === "hex" || topology === "polar") {
    return { kind: "one", mazes: [makeSubMaze(params, pageIndex, 0, AREA_WIDTH, AREA_HEIGHT)], boxes: [mazeArea], cells: [mazeArea] };
  }
  const maze = makeSquareMaze(pageSeed(params.seed, pageIndex), params, pickMazeAlgorithm(params, pageIndex), AREA_WIDTH, AREA_HEIGHT);
  return { kind: "square", mazes: [maze], boxes: [mazeArea], cells: [mazeArea] };
}

// ---------------------------------------------------------------------------
// 3. Drawing

const RED: RgbFraction = [0.86, 0.15, 0.15];
const BLACK: RgbFraction = [0, 0, 0];
const START_MARK: RgbFraction = [0.75, 0.12, 0.12];
const END_MARK: RgbFraction = [0.12, 0.43, 0.12];

const fill255 = (c: Rgb255): RgbFraction => [c[0] / 255, c[1] / 255, c[2] / 255];
const darker = (c: RgbFraction): RgbFraction => [Math.max(0, c[0] - 0.3), Math.max(0, c[1] - 0.3), Math.max(0, c[2] - 0.3)];

interface Pt {
  x: number;
  y: number;
}

const num = (v: number): string => {
  const text = String(v);
  return text.includes("e") ? PDFNumber.of(v).toString() : text;
};

/**
 * Lines of one width and ink written as one path: a moveTo/lineTo pair per segment and one
 * stroke, instead of pdf-lib's ten checked operators per drawLine (a hard maze has thousands of
 * walls). Each pair is still its own round-capped subpath, so the page looks the same.
 */
class Strokes {
  private readonly parts: string[] = [];
  constructor(private readonly page: PDFPage, private readonly thickness: number, private readonly ink: RgbFraction) {}

  line(a: Pt, b: Pt): void {
    this.parts.push(`${num(a.x)} ${num(a.y)} m\n${num(b.x)} ${num(b.y)} l`);
  }

  polyline(points: readonly Pt[]): void {
    for (let i = 0; i + 1 < points.length; i++) this.line(points[i]!, points[i + 1]!);
  }

  /** Writes what was gathered; drawing order against other marks is kept by when this is called. */
  draw(): void {
    if (this.parts.length === 0) return;
    const [r, g, b] = this.ink;
    const ops = `${num(r)} ${num(g)} ${num(b)} RG\n${num(this.thickness)} w\n[] 0 d\n1 J\n${this.parts.join("\n")}\nS`;
    this.parts.length = 0;
    this.page.pushOperators(pushGraphicsState(), PDFOperator.of(ops as PDFOperatorNames), popGraphicsState());
  }
}

function polyline(page: PDFPage, points: readonly Pt[], thickness: number, ink: RgbFraction): void {
  const path = new Strokes(page, thickness, ink);
  path.polyline(points);
  path.draw();
}

/** The least side of a start or goal picture: a child must find where the maze begins and ends. */
export const MIN_END_PICTURE = 14;

/**
 * Start and goal pictures never go below MIN_END_PICTURE. In small cells the picture then reaches
 * over the walls next to it, so the pictures are drawn before the answer path and the walls: every
 * wall and the whole path stay visible on top, and the maze reads the same.
 */
const endPictureSide = (side: number): number => Math.max(MIN_END_PICTURE, side);

/**
 * Centres for the start and goal pictures: their cells' centres, unless the two pictures would
 * cover each other (neighbouring cells at the middle of a ring maze); then both move apart along
 * the line between them until their squares just touch. Each still covers its own cell's centre.
 */
export function endPictureCentres(a: Pt, b: Pt, sideA: number, sideB: number): [Pt, Pt] {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const apart = Math.max(Math.abs(dx), Math.abs(dy));
  const need = (sideA + sideB) / 2;
  if (apart >= need || apart === 0) return [a, b];
  const half = (need / apart - 1) / 2;
  return [
    { x: a.x - dx * half, y: a.y - dy * half },
    { x: b.x + dx * half, y: b.y + dy * half },
  ];
}

function drawPicture(page: PDFPage, image: PDFImage | null, centre: Pt, size: number): void {
  if (image) page.drawImage(image, { x: centre.x - size / 2, y: centre.y - size / 2, width: size, height: size });
}

function markerCircle(page: PDFPage, centre: Pt, radius: number, bg: Rgb255): void {
  const fill = fill255(bg);
  page.drawCircle({ x: centre.x, y: centre.y, size: radius, color: color(fill), borderColor: color(darker(fill)), borderWidth: 1 });
}

interface SquareNumbers {
  markerBorder: number;
  path: (g: number) => number;
  wall: (g: number) => number;
  picture: number;
  /** 起 / 终 stand in for missing pictures. */
  fallbackMarks: boolean;
}

const onePageSquare: SquareNumbers = {
  markerBorder: 1.2,
  path: (g) => Math.max(2, 0.35 * g),
  wall: (g) => Math.max(1, 0.1 * g),
  picture: 0.85,
  fallbackMarks: true,
};
const boxedSquare: SquareNumbers = {
  markerBorder: 1,
  path: (g) => Math.max(1.4, 0.32 * g),
  wall: (g) => Math.max(0.7, 0.09 * g),
  picture: 0.78,
  fallbackMarks: false,
};

async function drawSquareMaze(sheet: SheetDocument, page: PDFPage, m: SquareMaze, box: Box, n: SquareNumbers, withSolution: boolean) {
  const g = Math.min(box.w / m.w, box.h / m.h);
  const left = box.x + (box.w - g * m.w) / 2;
  const bottom = box.y + (box.h - g * m.h) / 2;
  const cellLeft = (x: number) => left + x * g;
  const cellBottom = (y: number) => bottom + (m.h - y - 1) * g;
  const centre = (c: { x: number; y: number }): Pt => ({ x: cellLeft(c.x) + g / 2, y: cellBottom(c.y) + g / 2 });
  for (const [cell, bg] of [[m.start, m.theme.startBg], [m.end, m.theme.endBg]] as const) {
    const fill = fill255(bg);
    page.drawRectangle({
      x: cellLeft(cell.x),
      y: cellBottom(cell.y),
      width: g,
      height: g,
      color: color(fill),
      borderColor: color(darker(fill)),
      borderWidth: n.markerBorder,
    });
  }
  const [startPic, endPic] = await Promise.all([sheet.image(m.theme.start), sheet.image(m.theme.end)]);
  const ends = [
    [m.start, startPic, "起", START_MARK],
    [m.end, endPic, "终", END_MARK],
  ] as const;
  const side = endPictureSide(n.picture * g);
  const placed = endPictureCentres(centre(m.start), centre(m.end), startPic ? side : 0, endPic ? side : 0);
  for (const [i, [cell, pic, mark, ink]] of ends.entries()) {
    const c = centre(cell);
    if (pic) drawPicture(page, pic, placed[i]!, side);
    else if (n.fallbackMarks && sheet.fonts.cjk) {
      const size = 0.55 * g;
      const font = sheet.fonts.cjk;
      drawText(page, mark, c.x - textWidth(font, mark, size) / 2, c.y - size / 3, { font, size, color: ink });
    }
  }
  if (withSolution && m.path.length > 1) polyline(page, m.path.map(centre), n.path(g), RED);
  const walls = new Strokes(page, n.wall(g), BLACK);
  const inMask = (x: number, y: number) => x >= 0 && y >= 0 && x < m.w && y < m.h && m.mask[y]![x]!;
  for (let y = 0; y < m.h; y++) {
    for (let x = 0; x < m.w; x++) {
      if (!m.mask[y]![x]) continue;
      const w = m.walls[y]![x]!;
      const x0 = cellLeft(x);
      const x1 = x0 + g;
      const y0 = cellBottom(y);
      const y1 = y0 + g;
      if (w.N) walls.line({ x: x0, y: y1 }, { x: x1, y: y1 });
      if (w.W) walls.line({ x: x0, y: y0 }, { x: x0, y: y1 });
      if (w.E && !inMask(x + 1, y)) walls.line({ x: x1, y: y0 }, { x: x1, y: y1 });
      if (w.S && !inMask(x, y + 1)) walls.line({ x: x0, y: y0 }, { x: x1, y: y0 });
    }
  }
  walls.draw();
}

async function drawHexMaze(sheet: SheetDocument, page: PDFPage, m: HexMaze, box: Box, withSolution: boolean) {
  const R = m.radius;
  const s3 = Math.sqrt(3);
  const o = Math.min(box.w / (s3 * (2 * R + 1)), box.h / (3 * R + 2));
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  const centre = (h: { q: number; r: number }): Pt => ({ x: cx + o * s3 * (h.q + h.r / 2), y: cy - 1.5 * o * h.r });
  markerCircle(page, centre(m.start), 0.78 * o, m.theme.startBg);
  markerCircle(page, centre(m.end), 0.78 * o, m.theme.endBg);
  const [startPic, endPic] = await Promise.all([sheet.image(m.theme.start), sheet.image(m.theme.end)]);
  const side = endPictureSide(0.92 * o);
  const [startAt, endAt] = endPictureCentres(centre(m.start), centre(m.end), startPic ? side : 0, endPic ? side : 0);
  drawPicture(page, startPic, startAt, side);
  drawPicture(page, endPic, endAt, side);
  if (withSolution && m.path.length > 1) polyline(page, m.path.map(centre), Math.max(1.4, 0.32 * o), RED);
  const wall = new Strokes(page, Math.max(0.7, 0.085 * o), BLACK);
  const sides = [["NE", 0], ["E", 1], ["SE", 2], ["SW", 3], ["W", 4], ["NW", 5]] as const;
  for (const h of m.hexes) {
    const c = centre(h);
    const corner = (k: number): Pt => {
      const a = Math.PI / 2 - (k * Math.PI) / 3;
      return { x: c.x + o * Math.cos(a), y: c.y + o * Math.sin(a) };
    };
    const walls = m.cells[`${h.q},${h.r}`]!;
    for (const [dir, k] of sides) if (walls[dir]) wall.line(corner(k), corner((k + 1) % 6));
  }
  wall.draw();
}

async function drawPolarMaze(sheet: SheetDocument, page: PDFPage, m: PolarMaze, box: Box, withSolution: boolean) {
  const R = m.rings;
  const rw = (Math.min(box.w, box.h) / 2 - 4) / R;
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  const at = (rho: number, theta: number): Pt => ({ x: cx + rho * Math.cos(theta), y: cy - rho * Math.sin(theta) });
  const angle = (s: number, n: number) => (s / n) * 2 * Math.PI - Math.PI / 2;
  const arc = (rho: number, t0: number, t1: number) => {
    const steps = Math.max(1, Math.ceil(Math.abs(((t1 - t0) * 180) / Math.PI) / 4));
    const pts: Pt[] = [];
    for (let i = 0; i <= steps; i++) pts.push(at(rho, t0 + ((t1 - t0) * i) / steps));
    return pts;
  };
  const centre = (c: { ring: number; sector: number }): Pt => {
    const n = m.ringCounts[c.ring]!;
    return at((c.ring + 0.5) * rw, (angle(c.sector, n) + angle(c.sector + 1, n)) / 2);
  };
  const extent = (ring: number) => Math.min(rw, (2 * Math.PI * (ring + 0.5) * rw) / m.ringCounts[ring]!);
  const wall = Math.max(0.7, 0.075 * rw);
  // A small maze's marker keeps its least size only where its cell has room: the inner cells are
  // narrow wedges, and a marker wider than one would cross the walls beside it.
  const room = (ring: number) => Math.min(rw / 2, (ring + 0.5) * rw * Math.sin(Math.PI / m.ringCounts[ring]!)) - wall / 2 - 0.5;
  const markerRadius = (ring: number) => Math.min(Math.max(4, 0.46 * extent(ring)), room(ring));
  const pictureSide = (ring: number) => Math.max(8, 0.8 * extent(ring)) * Math.min(1, markerRadius(ring) / Math.max(4, 0.46 * extent(ring)));
  markerCircle(page, centre(m.start), markerRadius(m.start.ring), m.theme.startBg);
  markerCircle(page, centre(m.end), markerRadius(m.end.ring), m.theme.endBg);
  const [startPic, endPic] = await Promise.all([sheet.image(m.theme.start), sheet.image(m.theme.end)]);
  const startSide = endPictureSide(pictureSide(m.start.ring));
  const endSide = endPictureSide(pictureSide(m.end.ring));
  const [startAt, endAt] = endPictureCentres(centre(m.start), centre(m.end), startPic ? startSide : 0, endPic ? endSide : 0);
  drawPicture(page, startPic, startAt, startSide);
  drawPicture(page, endPic, endAt, endSide);
  if (withSolution && m.path.length > 1) polyline(page, m.path.map(centre), Math.max(1.4, 0.28 * rw), RED);
  const walls = new Strokes(page, wall, BLACK);
  for (let C = 0; C < R; C++) {
    const n = m.ringCounts[C]!;
    for (let s = 0; s < n; s++) {
      const w = m.cells[`${C},${s}`]!;
      const t0 = angle(s, n);
      const t1 = angle(s + 1, n);
      if (C > 0 && w.IN) walls.polyline(arc(C * rw, t0, t1));
      if (C + 1 < R) {
        if (m.ringCounts[C + 1] === n) {
          if (w.OUT0) walls.polyline(arc((C + 1) * rw, t0, t1));
        } else {
          const mid = (t0 + t1) / 2;
          if (w.OUT0) walls.polyline(arc((C + 1) * rw, t0, mid));
          if (w.OUT1) walls.polyline(arc((C + 1) * rw, mid, t1));
        }
      } else {
        walls.polyline(arc((C + 1) * rw, t0, t1));
      }
      if (w.CW) walls.line(at(C * rw, t1), at((C + 1) * rw, t1));
      if (w.CCW) walls.line(at(C * rw, t0), at((C + 1) * rw, t0));
    }
  }
  walls.draw();
}

async function drawMazeInBox(sheet: SheetDocument, page: PDFPage, maze: Maze, box: Box, withSolution: boolean) {
  if (maze.topology === "hex") await drawHexMaze(sheet, page, maze, box, withSolution);
  else if (maze.topology === "polar") await drawPolarMaze(sheet, page, maze, box, withSolution);
  else await drawSquareMaze(sheet, page, maze, box, boxedSquare, withSolution);
}

/** Paper and border, then each corner picture that exists (top-left, top-right, bottom-left, bottom-right). */
async function drawFrameCorners(sheet: SheetDocument, page: PDFPage, theme: PageTheme, corners: readonly string[]) {
  const [r, g, b] = paperColor(theme);
  page.drawRectangle({ x: 0, y: 0, width: pageWidth, height: pageHeight, color: rgb(r / 255, g / 255, b / 255) });
  page.drawRectangle({ x: 26, y: 26, width: pageWidth - 52, height: pageHeight - 52, borderColor: color(themeInk(theme, 0.25)), borderWidth: 1.4 });
  const spots = [[17, 807], [560, 807], [17, 17], [560, 17]] as const;
  const pics = await Promise.all(corners.map((k) => sheet.image(k)));
  pics.forEach((pic, i) => {
    if (pic) page.drawImage(pic, { x: spots[i]![0], y: spots[i]![1], width: 18, height: 18 });
  });
}

/** The title row of pages built from sub-mazes: regular weight, pictures chosen by the page. */
async function drawPlainTitleRow(sheet: SheetDocument, page: PDFPage, theme: PageTheme, cjkText: string, englishText: string, left: string, right: string, decorate: boolean) {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const text = sheet.fonts.cjk ? cjkText : englishText;
  const size = 26;
  const gap = 14;
  const P = TITLE_PICTURE;
  const L = textWidth(font, text, size);
  const x0 = (pageWidth - (L + 2 * (P + gap))) / 2;
  const [a, b] = await Promise.all([sheet.image(left), sheet.image(right)]);
  if (a) page.drawImage(a, { x: x0, y: TITLE_BASELINE - 0.3 * P, width: P, height: P });
  drawText(page, text, x0 + P + gap, TITLE_BASELINE, { font, size, color: titleInk });
  if (b) page.drawImage(b, { x: x0 + P + gap + L + gap, y: TITLE_BASELINE - 0.3 * P, width: P, height: P });
  if (decorate) drawRule(page, x0 + P + gap, x0 + P + gap + L, TITLE_BASELINE - 6, 2.6, themeInk(theme, 0.3));
}

async function drawLabelBand(sheet: SheetDocument, page: PDFPage, maze: Maze, cell: Box) {
  const font = sheet.fonts.cjk ?? sheet.fonts.helvetica;
  const text = sheet.fonts.cjk ? maze.theme.title : "Maze";
  const size = 11;
  const L = textWidth(font, text, size);
  const x0 = cell.x + (cell.w - (L + 2 * (LABEL_PICTURE + 5))) / 2;
  const baseline = cell.y + cell.h - 16;
  const [a, b] = await Promise.all([sheet.image(maze.theme.start), sheet.image(maze.theme.end)]);
  if (a) page.drawImage(a, { x: x0, y: baseline - 2, width: LABEL_PICTURE, height: LABEL_PICTURE });
  drawText(page, text, x0 + LABEL_PICTURE + 5, baseline, { font, size, color: titleInk });
  if (b) page.drawImage(b, { x: x0 + LABEL_PICTURE + 5 + L + 5, y: baseline - 2, width: LABEL_PICTURE, height: LABEL_PICTURE });
}

const ANSWER_CAPTION = ["答案版（红色为参考路径）", "Answer"] as const;
// The start and end cells take the theme's tints, so the English caption names no colours.
const ONE_CAPTION = ["从起点出发，找到通往终点的路吧！", "Find the way from start to finish!"] as const;
const MANY_CAPTION = ["一关接一关，把每个小伙伴都送回家！", "Help each friend find the way!"] as const;
const gridNames = { hex: "六边形", square: "方格", polar: "圆形" } as const;

function difficultyEn(params: MazeParams): string {
  return difficultyEnglish[params.difficulty as MazeDifficulty] ?? difficultyEnglish.easy;
}

async function drawSquarePage(sheet: SheetDocument, page: PDFPage, params: MazeParams, maze: SquareMaze, p: number) {
  const theme = maze.theme;
  const cjk = sheet.fonts.cjk !== null;
  await Promise.all([sheet.image(theme.start), sheet.image(theme.end)]);
  if (params.decorate) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, {
    cjkText: theme.title,
    englishText: "Maze",
    baseline: TITLE_BASELINE,
    pictureSize: TITLE_PICTURE,
    decorate: params.decorate,
  });
  const shapeLabel = mazeShapeLabels[maze.shape as MazeShape] ?? maze.shape;
  await drawSubtitleRow(sheet, page, theme, {
    left: cjk ? `难度：${maze.difficultyLabel}    形状：${shapeLabel}` : `${difficultyEn(params)}    ${maze.shape}`,
    right: cjk ? `第 ${p + 1} / ${params.count} 关` : `Page ${p + 1} / ${params.count}`,
    baseline: SUBTITLE_BASELINE,
    decorate: params.decorate,
  });
  await drawSquareMaze(sheet, page, maze, mazeArea, onePageSquare, params.withSolution);
  const caption = params.withSolution ? ANSWER_CAPTION : ONE_CAPTION;
  await drawFooterCaption(sheet, page, theme, caption[0], caption[1], params.decorate);
}

async function drawSubMazePage(sheet: SheetDocument, page: PDFPage, params: MazeParams, plan: MazePagePlan, p: number) {
  const { mazes } = plan;
  const n = mazes.length;
  const first = mazes[0]!;
  const last = mazes[n - 1]!;
  const theme = first.theme;
  const cjk = sheet.fonts.cjk !== null;
  for (const m of mazes) await Promise.all([sheet.image(m.theme.start), sheet.image(m.theme.end)]);
  if (params.decorate) {
    const corners =
      n === 4
        ? mazes.map((m) => m.theme.start)
        : n === 2
          ? [first.theme.start, last.theme.start, last.theme.start, first.theme.start]
          : [theme.start, theme.end, theme.end, theme.start];
    await drawFrameCorners(sheet, page, theme, corners);
  }
  if (n === 1) {
    await drawPlainTitleRow(sheet, page, theme, theme.title, "Maze", theme.start, theme.end, params.decorate);
  } else {
    const [zh, en] = n === 2 ? ["双关迷宫挑战", "2 Mazes Challenge"] : ["四关迷宫挑战", "4 Mazes Challenge"];
    await drawPlainTitleRow(sheet, page, theme, zh, en, first.theme.start, last.theme.start, params.decorate);
  }
  const left =
    n === 1
      ? cjk
        ? `难度：${first.difficultyLabel}    形状：${gridNames[first.topology]}`
        : `${difficultyEn(params)}    ${first.topology}`
      : cjk
        ? `难度：${first.difficultyLabel}    共 ${n} 关`
        : `${difficultyEn(params)}    ${n} mazes`;
  const right = cjk ? `第 ${p + 1} / ${params.count} ${n === 1 ? "关" : "页"}` : `Page ${p + 1} / ${params.count}`;
  await drawSubtitleRow(sheet, page, theme, { left, right, baseline: SUBTITLE_BASELINE, decorate: false });
  if (params.decorate) drawRule(page, pageWidth / 2 - 40, pageWidth / 2 + 40, SUBTITLE_BASELINE - 10, 1.2, themeInk(theme, 0.18));
  for (let k = 0; k < n; k++) {
    if (n > 1) await drawLabelBand(sheet, page, mazes[k]!, plan.cells[k]!);
    await drawMazeInBox(sheet, page, mazes[k]!, plan.boxes[k]!, params.withSolution);
  }
  const caption = params.withSolution ? ANSWER_CAPTION : n === 1 ? ONE_CAPTION : MANY_CAPTION;
  await drawFooterCaption(sheet, page, theme, caption[0], caption[1], params.decorate);
}

export function mazeImageKeys(): string[] {
  return themeFrameKeys(mazeThemes);
}

export async function generateMazePdf(raw: MazeParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeMazeParams(raw);
  const sheet = await setupSheetDocument({
    tag: "maze",
    params: raw,
    options,
    imageKeys: mazeImageKeys(),
    preloadLog: "preload_emojis",
    embedWarning: (key) => `[maze] embed_emoji_failed emoji=${key}`,
  });
  for (let p = 0; p < params.count; p++) {
    const plan = planMazePage(params, p);
    const page = addSheetPage(sheet);
    if (plan.kind === "square") await drawSquarePage(sheet, page, params, plan.mazes[0] as SquareMaze, p);
    else await drawSubMazePage(sheet, page, params, plan, p);
    drawBrandLines(sheet, page, "Mirelo · Notes for childhood");
  }
  return finishSheetDocument(sheet, options);
}

export const mazePdf: SheetBuilder<MazeParams> = { code: "maze", generatePdf: generateMazePdf };
