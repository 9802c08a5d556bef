import { rgb, type PDFPage } from "pdf-lib";
import type { RgbFraction, ThemedPool } from "./contract";
import { countTopicRows, type CountTopicRow } from "./countTopicsData";
import { randInt, shuffle, toInt32, type Rng } from "./random";

export { shuffle, randInt };
export { countTopicRows };

export const countTopics: readonly ThemedPool[] = countTopicRows;
export const countTopicKeys: readonly string[] = countTopicRows.map((r) => r.key);
export const countTopicLabels: Readonly<Record<string, string>> = Object.fromEntries(
  countTopicRows.map((r) => [r.key, r.label]),
);

export const answerRed: RgbFraction = [0.86, 0.15, 0.15];

export interface CountPick {
  slug: string;
  count: number;
}

export function pickCountTopic(hash: number, topic: string): CountTopicRow {
  if (topic === "random") return countTopicRows[Math.abs(toInt32(hash)) % countTopicRows.length]!;
  const row = countTopicRows.find((r) => r.key === topic);
  if (!row) throw new Error(`unknown topic: ${topic}`);
  return row;
}

export function pickDistinctCounts(rng: Rng, topic: ThemedPool, n: number, min: number, max: number): CountPick[] {
  const items = shuffle(topic.pool, rng).slice(0, Math.max(0, n));
  const span = max - min + 1;
  if (span < n) return items.map((slug) => ({ slug, count: randInt(rng, min, max) }));
  const values: number[] = [];
  for (let v = min; v <= max; v++) values.push(v);
  const counts = shuffle(values, rng);
  return items.map((slug, i) => ({ slug, count: counts[i]! }));
}

const fixedDice: readonly (readonly [number, number][])[] = [
  [],
  [[0.5, 0.5]],
  [[0.28, 0.72], [0.72, 0.28]],
  [[0.25, 0.75], [0.5, 0.5], [0.75, 0.25]],
  [[0.28, 0.28], [0.72, 0.28], [0.28, 0.72], [0.72, 0.72]],
  [[0.25, 0.25], [0.75, 0.25], [0.5, 0.5], [0.25, 0.75], [0.75, 0.75]],
  [[0.28, 0.22], [0.72, 0.22], [0.28, 0.5], [0.72, 0.5], [0.28, 0.78], [0.72, 0.78]],
  [[0.28, 0.18], [0.72, 0.18], [0.28, 0.42], [0.72, 0.42], [0.5, 0.5], [0.28, 0.82], [0.72, 0.82]],
  [[0.28, 0.18], [0.72, 0.18], [0.28, 0.4], [0.72, 0.4], [0.28, 0.62], [0.72, 0.62], [0.28, 0.84], [0.72, 0.84]],
  [[0.22, 0.22], [0.5, 0.22], [0.78, 0.22], [0.22, 0.5], [0.5, 0.5], [0.78, 0.5], [0.22, 0.78], [0.5, 0.78], [0.78, 0.78]],
];

/** Dot centres in the unit square, from its lower-left corner, y upwards. */
export function diceDotLayout(n: number): [number, number][] {
  if (!(n > 0)) return [];
  const whole = Math.floor(n);
  if (whole < 10) return fixedDice[whole]!.map(([x, y]) => [x, y]);
  const rows = Math.ceil(Math.sqrt(whole));
  const cols = Math.ceil(whole / rows);
  const out: [number, number][] = [];
  for (let r = 0; r < rows && out.length < whole; r++) {
    for (let c = 0; c < cols && out.length < whole; c++) {
      out.push([(c + 1) / (cols + 1), (r + 1) / (rows + 1)]);
    }
  }
  return out;
}

const c = (v: RgbFraction) => rgb(v[0], v[1], v[2]);

export function drawDiceDots(page: PDFPage, n: number, cx: number, cy: number, size: number, colour: RgbFraction = [0.12, 0.16, 0.22]): void {
  const radius = Math.max(2, 0.07 * size);
  for (const [u, v] of diceDotLayout(n)) {
    page.drawCircle({ x: cx - size / 2 + u * size, y: cy - size / 2 + v * size, size: radius, color: c(colour) });
  }
}

export function drawAnswerEllipse(page: PDFPage, x: number, y: number, rx: number, ry: number, borderWidth = 1.6, colour: RgbFraction = answerRed): void {
  page.drawEllipse({ x, y, xScale: rx, yScale: ry, borderColor: c(colour), borderWidth });
}

export function drawAnswerRect(page: PDFPage, x: number, y: number, width: number, height: number, borderWidth = 1.6, colour: RgbFraction = answerRed): void {
  page.drawRectangle({ x, y, width, height, borderColor: c(colour), borderWidth });
}

export function drawAnswerSlash(page: PDFPage, x: number, y: number, r: number, thickness = 1.4, colour: RgbFraction = answerRed): void {
  page.drawLine({ start: { x: x - r, y: y + r }, end: { x: x + r, y: y - r }, thickness, color: c(colour) });
}

/** Every key the catalogue names, first seen first: start, end, ambient, then the pool. */
export function allCountTopicImageKeys(): string[] {
  const seen = new Set<string>();
  for (const row of countTopicRows) {
    for (const key of [row.start, row.end, ...row.ambient, ...row.pool]) seen.add(key);
  }
  return [...seen];
}
