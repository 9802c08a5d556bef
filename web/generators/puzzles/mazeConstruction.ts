import type { PageTheme } from "../../framework/contract";
import { mulberry32, pageSeed, seedOr1, type Rng } from "../../framework/random";
import { mazeDifficulties, mazePitch, mazeShapes, mazeThemes, narrowShapes, type MazeDifficulty } from "./mazeData";

// Mazes as plain data: grids, walls, ends and the solution path. Every draw comes from
// mulberry32 streams in a fixed order, so stored params rebuild the same mazes.

export interface MazeConstructionParams {
  difficulty?: string;
  shape?: string;
  seed?: number;
  algorithm?: string;
  topology?: string;
  layout?: string;
}

export type MazeTopology = "square" | "hex" | "polar";
export type MazeAlgorithm = "dfs" | "prim" | "wilson" | "kruskal";
export type MazeLayout = "single" | "duo" | "quad";

export interface CellWalls {
  N: boolean;
  E: boolean;
  S: boolean;
  W: boolean;
}
export type SquareDirection = keyof CellWalls;

export interface GridCell {
  x: number;
  y: number;
}

export interface SquareMaze {
  topology: "square";
  walls: CellWalls[][];
  mask: boolean[][];
  w: number;
  h: number;
  start: GridCell;
  end: GridCell;
  path: GridCell[];
  shape: string;
  theme: PageTheme;
  difficultyLabel: string;
}

export interface HexWalls {
  NE: boolean;
  E: boolean;
  SE: boolean;
  SW: boolean;
  W: boolean;
  NW: boolean;
}
export type HexDirection = keyof HexWalls;

export interface HexCell {
  q: number;
  r: number;
}

export interface HexMaze {
  topology: "hex";
  cells: Record<string, HexWalls>;
  hexes: HexCell[];
  radius: number;
  start: HexCell;
  end: HexCell;
  path: HexCell[];
  theme: PageTheme;
  difficultyLabel: string;
}

export interface PolarWalls {
  CW: boolean;
  CCW: boolean;
  IN: boolean;
  OUT0: boolean;
  OUT1: boolean;
}
export type PolarWall = keyof PolarWalls;

export interface PolarCell {
  ring: number;
  sector: number;
}

export interface PolarMaze {
  topology: "polar";
  ringCounts: number[];
  cells: Record<string, PolarWalls>;
  rings: number;
  start: PolarCell;
  end: PolarCell;
  path: PolarCell[];
  theme: PageTheme;
  difficultyLabel: string;
}

export type Maze = SquareMaze | HexMaze | PolarMaze;

export const squareDirections: readonly { dir: SquareDirection; dx: number; dy: number; opposite: SquareDirection }[] = [
  { dir: "N", dx: 0, dy: -1, opposite: "S" },
  { dir: "E", dx: 1, dy: 0, opposite: "W" },
  { dir: "S", dx: 0, dy: 1, opposite: "N" },
  { dir: "W", dx: -1, dy: 0, opposite: "E" },
];

export const hexDirections: readonly { dir: HexDirection; dq: number; dr: number; opposite: HexDirection }[] = [
  { dir: "E", dq: 1, dr: 0, opposite: "W" },
  { dir: "NE", dq: 1, dr: -1, opposite: "SW" },
  { dir: "NW", dq: 0, dr: -1, opposite: "SE" },
  { dir: "W", dq: -1, dr: 0, opposite: "E" },
  { dir: "SW", dq: -1, dr: 1, opposite: "NE" },
  { dir: "SE", dq: 0, dr: 1, opposite: "NW" },
];

function difficultyRow(params: MazeConstructionParams) {
  const d = (params.difficulty ?? "easy") as MazeDifficulty;
  return { row: mazeDifficulties[d] ?? mazeDifficulties.easy, pitch: mazePitch[d] ?? mazePitch.easy };
}

function pick<T>(values: readonly T[], seed: number): T {
  return values[Math.floor(mulberry32(seed)() * values.length)]!;
}

// ---- per-page and per-sub-maze choices ----

export function pickMazeLayout(params: MazeConstructionParams, pageIndex: number): MazeLayout {
  const layout = params.layout ?? "single";
  if (layout === "single" || layout === "duo" || layout === "quad") return layout;
  return pick(["single", "duo", "quad"] as const, seedOr1(params.seed) * 1009 + pageIndex * 211 + 7);
}

export function pickMazeTopology(params: MazeConstructionParams, pageIndex: number, k = 0): MazeTopology {
  const topology = params.topology ?? "square";
  if (topology === "mixed") {
    return pick(["square", "hex", "polar"] as const, seedOr1(params.seed) * 3011 + pageIndex * 421 + k * 53 + 17);
  }
  return topology === "hex" || topology === "polar" ? topology : "square";
}

export function pickMazeAlgorithm(params: MazeConstructionParams, pageIndex: number, k = 0): MazeAlgorithm {
  const algorithm = params.algorithm ?? "dfs";
  if (algorithm === "mixed") {
    return pick(["dfs", "prim", "wilson", "kruskal"] as const, seedOr1(params.seed) * 2003 + pageIndex * 313 + k * 47 + 11);
  }
  return algorithm === "prim" || algorithm === "wilson" || algorithm === "kruskal" ? algorithm : "dfs";
}

export function subMazeSeed(params: MazeConstructionParams, pageIndex: number, k: number): number {
  return pageSeed(params.seed, pageIndex) + (k + 1) * 1013;
}

export function makeSubMaze(params: MazeConstructionParams, pageIndex: number, k: number, boxWidth: number, boxHeight: number): Maze {
  const topology = pickMazeTopology(params, pageIndex, k);
  const seed = subMazeSeed(params, pageIndex, k);
  if (topology === "hex") return makeHexMaze(seed, params);
  if (topology === "polar") return makePolarMaze(seed, params);
  return makeSquareMaze(seed, params, pickMazeAlgorithm(params, pageIndex, k), boxWidth, boxHeight);
}

// ---- square mazes ----

const roundHalfUp = (v: number) => Math.floor(v + 0.5);

export function shapeGridSize(shape: string, b: number): [number, number] {
  const t14 = Math.max(roundHalfUp(1.4 * b), b + 1);
  const t15 = Math.max(roundHalfUp(1.5 * b), b + 2);
  const t16 = Math.max(roundHalfUp(1.6 * b), b + 2);
  switch (shape) {
    case "landscape":
      return [t14, b];
    case "portrait":
      return [b, t14];
    case "circle":
    case "diamond":
    case "hexagon":
    case "pentagon":
    case "octagon":
    case "trapezoid":
      return [t14, t14];
    case "arrow":
      return [t15, b];
    case "heart":
    case "cross":
    case "apple":
    case "pumpkin":
    case "house":
    case "flower":
      return [t15, t15];
    case "star":
    case "triangle":
      return [t16, t16];
    default:
      return [b, b];
  }
}

/** The grid in cells for a shape fitted to a box of bw × bh pt at the difficulty's pitch floor. */
export function squareGridSize(shape: string, pitch: number, bw: number, bh: number): [number, number] {
  if (shape === "square") return [Math.max(4, Math.floor(bw / pitch)), Math.max(4, Math.floor(bh / pitch))];
  const s = narrowShapes.includes(shape) ? pitch * 0.6 : pitch;
  let b = 1;
  for (;;) {
    const [wb, hb] = shapeGridSize(shape, b + 1);
    if (Math.min(bw / wb, bh / hb) >= s) b++;
    else break;
  }
  b = Math.max(3, b);
  const [gw, gh] = shapeGridSize(shape, b);
  if (shape === "landscape" || shape === "portrait") return [gw, gh];
  const t = Math.min(bw / gw, bh / gh);
  return [Math.max(4, roundHalfUp(bw / t)), Math.max(4, roundHalfUp(bh / t))];
}

/** The fewest cells a maze may have: below this a page of four holds mazes not worth solving. */
export const minMazeCells = 30;

/** Mask cells joined to the first one, the part that is carved into the maze. */
export function connectedMaskCells(mask: boolean[][]): number {
  const h = mask.length;
  const w = h > 0 ? mask[0]!.length : 0;
  let first = -1;
  for (let i = 0; i < w * h && first < 0; i++) if (mask[Math.floor(i / w)]![i % w]) first = i;
  if (first < 0) return 0;
  const seen = new Uint8Array(w * h);
  seen[first] = 1;
  const queue = [first];
  for (let head = 0; head < queue.length; head++) {
    const x = queue[head]! % w;
    const y = (queue[head]! - x) / w;
    for (const d of squareDirections) {
      const nx = x + d.dx;
      const ny = y + d.dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || !mask[ny]![nx] || seen[ny * w + nx]) continue;
      seen[ny * w + nx] = 1;
      queue.push(ny * w + nx);
    }
  }
  return queue.length;
}

/**
 * The grid of `squareGridSize`, enlarged in its own proportions until the shape holds at least
 * `minMazeCells` joined cells (small boxes cut some outlines down to a handful of cells).
 * Example: a hexagon in a 229.5 × 246 box at the easy pitch grows from 4 × 4 (4 cells) to 8 × 8.
 */
export function fittedGridSize(shape: string, pitch: number, bw: number, bh: number): [number, number] {
  const [w0, h0] = squareGridSize(shape, pitch, bw, bh);
  const longer = Math.max(w0, h0);
  let [w, h] = [w0, h0];
  for (let k = 1; k <= 10 * longer && connectedMaskCells(shapeMask(shape, w, h)) < minMazeCells; k++) {
    w = Math.max(w0, Math.round(w0 * (1 + k / longer)));
    h = Math.max(h0, Math.round(h0 * (1 + k / longer)));
  }
  return [w, h];
}

type Point = readonly [number, number];

/** Even-odd test of the cell numbers (c, r) against a polygon. */
export function fillPolygon(points: readonly Point[], c: number, r: number): boolean {
  let inside = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i]!;
    const [xj, yj] = points[j]!;
    if (yi > r !== yj > r && c < ((xj - xi) * (r - yi)) / (yj - yi + 1e-9) + xi) inside = !inside;
  }
  return inside;
}

function regularPolygon(n: number, angle: (k: number) => number, cx: number, cy: number, a: number, b: number, ySign: 1 | -1): Point[] {
  const out: Point[] = [];
  for (let k = 0; k < n; k++) {
    const t = angle(k);
    out.push([cx + a * Math.cos(t), cy + ySign * b * Math.sin(t)]);
  }
  return out;
}

export function shapeMask(shape: string, w: number, h: number): boolean[][] {
  const cx = (w - 1) / 2;
  const cy = (h - 1) / 2;
  const rx = w / 2;
  const ry = h / 2;
  let test: (c: number, r: number, u: number, v: number) => boolean;
  let polygon: Point[] | null = null;
  switch (shape) {
    case "circle":
      test = (_c, _r, u, v) => u * u + v * v <= 1;
      break;
    case "diamond":
      test = (_c, _r, u, v) => Math.abs(u) + Math.abs(v) <= 1;
      break;
    case "heart":
      test = (c, r) => {
        const U = (c - cx) / (0.85 * rx);
        const V = -(r - cy) / (0.85 * ry);
        return (U * U + V * V - 1) ** 3 - U * U * V ** 3 <= 0;
      };
      break;
    case "star": {
      polygon = [];
      for (let k = 0; k < 10; k++) {
        const t = Math.PI / 2 - (k * Math.PI) / 5;
        const f = k % 2 === 0 ? 1 : 0.42;
        polygon.push([cx + (rx - 0.5) * f * Math.cos(t), cy - (ry - 0.5) * f * Math.sin(t)]);
      }
      test = () => false;
      break;
    }
    case "triangle":
      polygon = [[cx, 0], [0, h - 1], [w - 1, h - 1]];
      test = () => false;
      break;
    case "hexagon":
      polygon = regularPolygon(6, (k) => (k * Math.PI) / 3, cx, cy, rx - 0.5, ry - 0.5, 1);
      test = () => false;
      break;
    case "cross": {
      const aw = Math.max(3, Math.floor(w / 3));
      const ah = Math.max(3, Math.floor(h / 3));
      test = (c, r) => Math.abs(r - cy) <= ah / 2 || Math.abs(c - cx) <= aw / 2;
      break;
    }
    case "apple":
      test = (_c, _r, u, v) => u * u + ((v + 0.15) / 0.85) ** 2 <= 1 && !(v < -0.65 && Math.abs(u) < 0.18);
      break;
    case "pumpkin":
      test = (c, r, u, v) =>
        u * u + (v / 0.92) ** 2 <= 0.96 || (r < cy - 0.85 * ry && Math.abs(c - cx) <= Math.max(1, 0.12 * rx));
      break;
    case "house":
      test = (_c, _r, u, v) => v >= -0.05 || Math.abs(u) <= (0.95 * (v + 1)) / 0.95;
      break;
    case "flower": {
      const m = Math.min(rx, ry);
      const petals: Point[] = [];
      for (let k = 0; k < 5; k++) {
        const phi = Math.PI / 2 + (k * 2 * Math.PI) / 5;
        petals.push([cx + 0.55 * m * Math.cos(phi), cy - 0.55 * m * Math.sin(phi)]);
      }
      test = (c, r) =>
        Math.hypot(c - cx, r - cy) <= 0.3 * m || petals.some(([px, py]) => Math.hypot(c - px, r - py) <= 0.32 * m);
      break;
    }
    case "pentagon":
      polygon = regularPolygon(5, (k) => Math.PI / 2 - (k * 2 * Math.PI) / 5, cx, cy, rx - 0.5, ry - 0.5, -1);
      test = () => false;
      break;
    case "octagon":
      polygon = regularPolygon(8, (k) => Math.PI / 8 + (k * 2 * Math.PI) / 8, cx, cy, rx - 0.5, ry - 0.5, 1);
      test = () => false;
      break;
    case "arrow":
      polygon = [
        [0, 0.32 * h], [0.58 * w, 0.32 * h], [0.58 * w, 0.08 * h], [w - 1, cy],
        [0.58 * w, 0.92 * h], [0.58 * w, 0.68 * h], [0, 0.68 * h],
      ];
      test = () => false;
      break;
    case "trapezoid":
      polygon = [[0.26 * w, 0], [0.74 * w, 0], [w - 1, h - 1], [0, h - 1]];
      test = () => false;
      break;
    default:
      test = () => true;
  }
  const mask: boolean[][] = [];
  for (let r = 0; r < h; r++) {
    const row: boolean[] = [];
    for (let c = 0; c < w; c++) {
      row.push(polygon ? fillPolygon(polygon, c, r) : test(c, r, (c - cx) / rx, (r - cy) / ry));
    }
    mask.push(row);
  }
  return mask;
}

interface SquareGrid {
  w: number;
  h: number;
  mask: boolean[][];
  walls: CellWalls[][];
}

function inMask(g: SquareGrid, x: number, y: number): boolean {
  return x >= 0 && y >= 0 && x < g.w && y < g.h && g.mask[y]![x]!;
}

/** Mask neighbours in N, E, S, W order, with the direction that leads there. */
function squareNeighbours(g: SquareGrid, x: number, y: number) {
  const out: { x: number; y: number; dir: SquareDirection; opposite: SquareDirection }[] = [];
  for (const d of squareDirections) {
    const nx = x + d.dx;
    const ny = y + d.dy;
    if (inMask(g, nx, ny)) out.push({ x: nx, y: ny, dir: d.dir, opposite: d.opposite });
  }
  return out;
}

function openSquare(g: SquareGrid, x: number, y: number, nx: number, ny: number): void {
  const d = squareDirections.find((s) => s.dx === nx - x && s.dy === ny - y)!;
  g.walls[y]![x]![d.dir] = false;
  g.walls[ny]![nx]![d.opposite] = false;
}

function firstMaskCell(g: SquareGrid): number {
  for (let y = 0; y < g.h; y++) for (let x = 0; x < g.w; x++) if (g.mask[y]![x]) return y * g.w + x;
  return -1;
}

function carveDfs(g: SquareGrid, rng: Rng): void {
  const first = firstMaskCell(g);
  if (first < 0) return;
  const visited = new Uint8Array(g.w * g.h);
  visited[first] = 1;
  const stack = [first];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    const x = top % g.w;
    const y = (top - x) / g.w;
    const list = squareNeighbours(g, x, y).filter((n) => !visited[n.y * g.w + n.x]);
    if (list.length === 0) {
      stack.pop();
      continue;
    }
    const next = list[Math.floor(rng() * list.length)]!;
    openSquare(g, x, y, next.x, next.y);
    const i = next.y * g.w + next.x;
    visited[i] = 1;
    stack.push(i);
  }
}

function carvePrim(g: SquareGrid, rng: Rng): void {
  const first = firstMaskCell(g);
  if (first < 0) return;
  const isIn = new Uint8Array(g.w * g.h);
  isIn[first] = 1;
  const frontier: number[] = [];
  const inFrontier = new Set<number>();
  const addNeighbours = (i: number) => {
    const x = i % g.w;
    for (const n of squareNeighbours(g, x, (i - x) / g.w)) {
      const j = n.y * g.w + n.x;
      if (!isIn[j] && !inFrontier.has(j)) {
        frontier.push(j);
        inFrontier.add(j);
      }
    }
  };
  addNeighbours(first);
  while (frontier.length > 0) {
    const k = Math.floor(rng() * frontier.length);
    const cell = frontier[k]!;
    frontier[k] = frontier[frontier.length - 1]!;
    frontier.pop();
    inFrontier.delete(cell);
    if (isIn[cell]) continue;
    const x = cell % g.w;
    const y = (cell - x) / g.w;
    const list = squareNeighbours(g, x, y).filter((n) => isIn[n.y * g.w + n.x]);
    if (list.length === 0) continue;
    const to = list[Math.floor(rng() * list.length)]!;
    openSquare(g, x, y, to.x, to.y);
    isIn[cell] = 1;
    addNeighbours(cell);
  }
}

function carveWilson(g: SquareGrid, rng: Rng): void {
  const cells: number[] = [];
  for (let y = 0; y < g.h; y++) for (let x = 0; x < g.w; x++) if (g.mask[y]![x]) cells.push(y * g.w + x);
  const n = cells.length;
  if (n === 0) return;
  const inTree = new Uint8Array(g.w * g.h);
  inTree[cells[0]!] = 1;
  let remaining = n - 1;
  const maxRepeats = n * n * 16 + 1001;
  const maxSteps = n * n * 8 + 1001;
  // Tree membership only grows, so the first cell outside it never moves back.
  let cursor = 0;
  let stuck = false;
  for (let rep = 0; remaining > 0 && rep < maxRepeats && !stuck; rep++) {
    while (cursor < n && inTree[cells[cursor]!]) cursor++;
    if (cursor >= n) break;
    const walk = [cells[cursor]!];
    const position = new Map<number, number>([[walk[0]!, 0]]);
    for (let step = 0; step < maxSteps; step++) {
      const cur = walk[walk.length - 1]!;
      const x = cur % g.w;
      const list = squareNeighbours(g, x, (cur - x) / g.w);
      if (list.length === 0) {
        // A cell that no walk can leave: every later repetition would end here the same
        // way, drawing nothing, so the outcome is already final.
        if (walk.length === 1) stuck = true;
        break;
      }
      const pickN = list[Math.floor(rng() * list.length)]!;
      const next = pickN.y * g.w + pickN.x;
      if (inTree[next]) {
        walk.push(next);
        for (let i = 0; i + 1 < walk.length; i++) {
          const a = walk[i]!;
          const b = walk[i + 1]!;
          openSquare(g, a % g.w, Math.floor(a / g.w), b % g.w, Math.floor(b / g.w));
        }
        for (const c of walk) {
          if (!inTree[c]) {
            inTree[c] = 1;
            remaining--;
          }
        }
        break;
      }
      const p = position.get(next);
      if (p !== undefined) {
        for (let i = p + 1; i < walk.length; i++) position.delete(walk[i]!);
        walk.length = p + 1;
      } else {
        position.set(next, walk.length);
        walk.push(next);
      }
    }
  }
}

function carveKruskal(g: SquareGrid, rng: Rng): void {
  const parent = Array.from({ length: g.w * g.h }, (_, i) => i);
  const find = (i: number) => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]!]!;
      i = parent[i]!;
    }
    return i;
  };
  const edges: [number, number][] = [];
  for (let y = 0; y < g.h; y++) {
    for (let x = 0; x < g.w; x++) {
      if (!g.mask[y]![x]) continue;
      if (inMask(g, x + 1, y)) edges.push([y * g.w + x, y * g.w + x + 1]);
      if (inMask(g, x, y + 1)) edges.push([y * g.w + x, (y + 1) * g.w + x]);
    }
  }
  for (let i = edges.length - 1; i >= 1; i--) {
    const j = Math.floor(rng() * (i + 1));
    const t = edges[i]!;
    edges[i] = edges[j]!;
    edges[j] = t;
  }
  for (const [a, b] of edges) {
    const ra = find(a);
    const rb = find(b);
    if (ra === rb) continue;
    parent[ra] = rb;
    openSquare(g, a % g.w, Math.floor(a / g.w), b % g.w, Math.floor(b / g.w));
  }
}

function closedWalls(w: number, h: number): CellWalls[][] {
  return Array.from({ length: h }, () => Array.from({ length: w }, () => ({ N: true, E: true, S: true, W: true })));
}

export function carveSquareMaze(algorithm: string, w: number, h: number, mask: boolean[][], rng: Rng): CellWalls[][] {
  const g: SquareGrid = { w, h, mask, walls: closedWalls(w, h) };
  if (algorithm === "prim") carvePrim(g, rng);
  else if (algorithm === "wilson") carveWilson(g, rng);
  else if (algorithm === "kruskal") carveKruskal(g, rng);
  else carveDfs(g, rng);
  return g.walls;
}

/** Breadth-first search over open passages; the first cell reached at the greatest distance and the parents. */
function bfs(from: string, neighbours: (key: string) => string[]): { farthest: string; parent: Map<string, string | null> } {
  const parent = new Map<string, string | null>([[from, null]]);
  const dist = new Map<string, number>([[from, 0]]);
  const queue = [from];
  let farthest = from;
  for (let head = 0; head < queue.length; head++) {
    const cur = queue[head]!;
    const d = dist.get(cur)!;
    if (d > dist.get(farthest)!) farthest = cur;
    for (const n of neighbours(cur)) {
      if (parent.has(n)) continue;
      parent.set(n, cur);
      dist.set(n, d + 1);
      queue.push(n);
    }
  }
  return { farthest, parent };
}

function pathTo(parent: Map<string, string | null>, end: string): string[] {
  const out: string[] = [];
  let cur: string | null | undefined = end;
  while (cur !== null && cur !== undefined) {
    out.push(cur);
    cur = parent.get(cur);
  }
  return out.reverse();
}

export function chooseEnds(w: number, h: number, mask: boolean[][], walls: CellWalls[][]): { start: GridCell; end: GridCell; path: GridCell[] } {
  const g: SquareGrid = { w, h, mask, walls };
  const key = (x: number, y: number) => `${x},${y}`;
  const parse = (k: string): GridCell => {
    const [x, y] = k.split(",").map(Number);
    return { x: x!, y: y! };
  };
  const open = (k: string) => {
    const { x, y } = parse(k);
    const out: string[] = [];
    for (const d of squareDirections) {
      const nx = x + d.dx;
      const ny = y + d.dy;
      if (!walls[y]![x]![d.dir] && inMask(g, nx, ny)) out.push(key(nx, ny));
    }
    return out;
  };
  const first = firstMaskCell(g);
  const origin = first < 0 ? key(0, 0) : key(first % w, Math.floor(first / w));
  const a = parse(bfs(origin, open).farthest);
  const b = parse(bfs(key(a.x, a.y), open).farthest);
  const aFirst = a.y < b.y || (a.y === b.y && a.x <= b.x);
  const start = aFirst ? a : b;
  const end = aFirst ? b : a;
  const path = pathTo(bfs(key(start.x, start.y), open).parent, key(end.x, end.y)).map(parse);
  return { start, end, path };
}

export function makeSquareMaze(seed: number, params: MazeConstructionParams, algorithm: string, boxWidth: number, boxHeight: number): SquareMaze {
  const rng = mulberry32(seed);
  const shape = params.shape === "random" ? mazeShapes[Math.floor(rng() * mazeShapes.length)]! : String(params.shape ?? "square");
  const theme = mazeThemes[Math.floor(rng() * mazeThemes.length)]!;
  const { row, pitch } = difficultyRow(params);
  const [w, h] = fittedGridSize(shape, pitch, boxWidth, boxHeight);
  const mask = shapeMask(shape, w, h);
  const walls = carveSquareMaze(algorithm, w, h, mask, rng);
  const ends = chooseEnds(w, h, mask, walls);
  return { topology: "square", walls, mask, w, h, ...ends, shape, theme, difficultyLabel: row.label };
}

// ---- hexagonal mazes ----

export const hexKey = (c: HexCell) => `${c.q},${c.r}`;
const parseHex = (k: string): HexCell => {
  const [q, r] = k.split(",").map(Number);
  return { q: q!, r: r! };
};

export function makeHexMaze(seed: number, params: MazeConstructionParams): HexMaze {
  const rng = mulberry32(seed);
  const theme = mazeThemes[Math.floor(rng() * mazeThemes.length)]!;
  const { row } = difficultyRow(params);
  const R = Math.max(2, roundHalfUp(row.size / 2.6));
  const hexes: HexCell[] = [];
  const cells: Record<string, HexWalls> = {};
  for (let q = -R; q <= R; q++) {
    for (let r = Math.max(-R, -q - R); r <= Math.min(R, -q + R); r++) {
      hexes.push({ q, r });
      cells[hexKey({ q, r })] = { NE: true, E: true, SE: true, SW: true, W: true, NW: true };
    }
  }
  const neighbours = (c: HexCell) =>
    hexDirections
      .map((d) => ({ cell: { q: c.q + d.dq, r: c.r + d.dr }, d }))
      .filter((n) => cells[hexKey(n.cell)] !== undefined);
  const visited = new Set<string>([hexKey(hexes[0]!)]);
  const stack = [hexes[0]!];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    const list = neighbours(top).filter((n) => !visited.has(hexKey(n.cell)));
    if (list.length === 0) {
      stack.pop();
      continue;
    }
    const next = list[Math.floor(rng() * list.length)]!;
    cells[hexKey(top)]![next.d.dir] = false;
    cells[hexKey(next.cell)]![next.d.opposite] = false;
    visited.add(hexKey(next.cell));
    stack.push(next.cell);
  }
  const open = (k: string) => {
    const c = parseHex(k);
    return neighbours(c)
      .filter((n) => !cells[k]![n.d.dir])
      .map((n) => hexKey(n.cell));
  };
  const a = parseHex(bfs(hexKey(hexes[0]!), open).farthest);
  const b = parseHex(bfs(hexKey(a), open).farthest);
  const aFirst = a.r < b.r || (a.r === b.r && a.q <= b.q);
  const start = aFirst ? a : b;
  const end = aFirst ? b : a;
  const path = pathTo(bfs(hexKey(start), open).parent, hexKey(end)).map(parseHex);
  return { topology: "hex", cells, hexes, radius: R, start, end, path, theme, difficultyLabel: row.label };
}

// ---- polar mazes ----

export const polarKey = (c: PolarCell) => `${c.ring},${c.sector}`;
const parsePolar = (k: string): PolarCell => {
  const [ring, sector] = k.split(",").map(Number);
  return { ring: ring!, sector: sector! };
};

export function polarRingCounts(rings: number): number[] {
  const counts = [6];
  for (let t = 1; t < rings; t++) counts.push((t + 1) / t > 1.5 ? counts[t - 1]! * 2 : counts[t - 1]!);
  return counts;
}

export interface PolarNeighbour {
  cell: PolarCell;
  own: PolarWall;
  other: PolarWall;
}

export function polarNeighbours(counts: readonly number[], c: PolarCell): PolarNeighbour[] {
  const n = counts[c.ring]!;
  const out: PolarNeighbour[] = [
    { cell: { ring: c.ring, sector: (c.sector + 1) % n }, own: "CW", other: "CCW" },
    { cell: { ring: c.ring, sector: (c.sector - 1 + n) % n }, own: "CCW", other: "CW" },
  ];
  if (c.ring > 0) {
    const ratio = n / counts[c.ring - 1]!;
    out.push({
      cell: { ring: c.ring - 1, sector: Math.floor(c.sector / ratio) },
      own: "IN",
      other: c.sector % ratio === 0 ? "OUT0" : "OUT1",
    });
  }
  if (c.ring + 1 < counts.length) {
    const ratio = counts[c.ring + 1]! / n;
    for (let s = 0; s < ratio; s++) {
      out.push({ cell: { ring: c.ring + 1, sector: c.sector * ratio + s }, own: s === 0 ? "OUT0" : "OUT1", other: "IN" });
    }
  }
  return out;
}

export function makePolarMaze(seed: number, params: MazeConstructionParams): PolarMaze {
  const rng = mulberry32(seed);
  const theme = mazeThemes[Math.floor(rng() * mazeThemes.length)]!;
  const { row } = difficultyRow(params);
  const rings = Math.max(3, roundHalfUp(row.size / 2.4));
  const ringCounts = polarRingCounts(rings);
  const cells: Record<string, PolarWalls> = {};
  for (let ring = 0; ring < rings; ring++) {
    for (let sector = 0; sector < ringCounts[ring]!; sector++) {
      cells[polarKey({ ring, sector })] = { CW: true, CCW: true, IN: true, OUT0: true, OUT1: true };
    }
  }
  const origin: PolarCell = { ring: 0, sector: 0 };
  const visited = new Set<string>([polarKey(origin)]);
  const stack = [origin];
  while (stack.length > 0) {
    const top = stack[stack.length - 1]!;
    const list = polarNeighbours(ringCounts, top).filter((nb) => !visited.has(polarKey(nb.cell)));
    if (list.length === 0) {
      stack.pop();
      continue;
    }
    const next = list[Math.floor(rng() * list.length)]!;
    cells[polarKey(top)]![next.own] = false;
    cells[polarKey(next.cell)]![next.other] = false;
    visited.add(polarKey(next.cell));
    stack.push(next.cell);
  }
  const open = (k: string) =>
    polarNeighbours(ringCounts, parsePolar(k))
      .filter((nb) => !cells[k]![nb.own])
      .map((nb) => polarKey(nb.cell));
  const a = parsePolar(bfs(polarKey(origin), open).farthest);
  const b = parsePolar(bfs(polarKey(a), open).farthest);
  const bStarts = b.ring > a.ring;
  const start = bStarts ? b : a;
  const end = bStarts ? a : b;
  const path = pathTo(bfs(polarKey(start), open).parent, polarKey(end)).map(parsePolar);
  return { topology: "polar", ringCounts, cells, rings, start, end, path, theme, difficultyLabel: row.label };
}
