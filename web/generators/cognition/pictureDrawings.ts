import flashcardTable from "../../../content/tables/flashcard.tsv?raw";
import { mulberry32, shuffle } from "../../framework/random";

// Several image keys of the picture pack draw the same picture (cabbage, kale and lettuce;
// man and father; a zodiac animal and the animal). Where an answer depends on telling
// pictures apart, sheets compare what is drawn, read from the pack's own table, not keys.

/** Key → picture of the table's rows that have one. */
export function readDrawings(table: string): Map<string, string> {
  const out = new Map<string, string>();
  for (const line of table.split("\n")) {
    if (line.startsWith("#") || line.trim() === "") continue;
    const [, key, picture] = line.split("\t");
    if (!key || key === "key") continue;
    if (picture && picture.trim() !== "") out.set(key, picture.trim());
  }
  return out;
}

// Pictures drawn alike at print size: boy, child, man and person share one short-haired
// bust; girl and woman one long-haired bust; old woman and older person one grey-haired bust.
const alikeLooks: Readonly<Record<string, string>> = {
  "1F466": "BUST-SHORT-HAIR",
  "1F9D2": "BUST-SHORT-HAIR",
  "1F468": "BUST-SHORT-HAIR",
  "1F9D1": "BUST-SHORT-HAIR",
  "1F467": "BUST-LONG-HAIR",
  "1F469": "BUST-LONG-HAIR",
  "1F475": "BUST-GREY-HAIR",
  "1F9D3": "BUST-GREY-HAIR",
  // Our drawings of buns, zithers, purple berry clusters and leafy greens, too alike on paper.
  "DRAW:MANTOU": "DRAW:BAOZI",
  "DRAW:GUZHENG": "DRAW:GUQIN",
  "DRAW:MULBERRY": "1F347",
  "DRAW:SPINACH": "DRAW:BOK-CHOY",
};

/**
 * The look of a picture: person, man and woman doing the same job or the same sport (an
 * astronaut, a runner) are drawn nearly alike and count as one look; man and woman alone differ,
 * but boy, child, man and person alone do not, nor girl and woman.
 */
export function lookOf(picture: string): string {
  const look = picture
    .toUpperCase()
    .replace(/-FE0F/g, "")
    .replace(/-200D-(2640|2642)(?=$|\+|#)/, "")
    .replace(/^(1F9D1|1F468|1F469)-200D-/, "PERSON-200D-");
  return alikeLooks[look] ?? look;
}

const drawings = readDrawings(flashcardTable);
// Sheets ask this of whole pools for every group they lay out; the answer never changes.
const drawingByKey = new Map<string, string>();

/** What a key draws, by look; a key without a picture in the table counts as its own drawing. */
export function drawingOf(key: string): string {
  let d = drawingByKey.get(key);
  if (d === undefined) {
    const picture = drawings.get(key);
    d = picture ? lookOf(picture) : `key:${key}`;
    drawingByKey.set(key, d);
  }
  return d;
}

export function sameDrawing(a: string, b: string): boolean {
  return a === b || drawingOf(a) === drawingOf(b);
}

/** The distinct drawings among the keys. */
export function drawingsOf(keys: Iterable<string>): Set<string> {
  const out = new Set<string>();
  for (const k of keys) out.add(drawingOf(k));
  return out;
}

/** True when no two of the keys draw the same picture. */
export function allDrawnApart(keys: readonly string[]): boolean {
  return drawingsOf(keys).size === keys.length;
}

/**
 * The keys the shared page window walks through: the rest of this page's pass, then the
 * whole next pass. The plain window of k keys is its first k keys.
 */
export function poolWalk(pool: readonly string[], k: number, base: number, pageIndex: number): string[] {
  const n = pool.length;
  if (n === 0 || k <= 0) return [];
  const start = pageIndex * k;
  const block = Math.floor(start / n);
  const offset = start % n;
  return shuffle(pool, mulberry32(base + block * 1237))
    .slice(offset)
    .concat(shuffle(pool, mulberry32(base + (block + 1) * 1237)));
}

/**
 * The page's window, except that a key drawing a picture already taken is passed over and
 * the walk goes on. Where the plain window has k different drawings the two are the same.
 */
export function distinctPoolWindow(pool: readonly string[], k: number, base: number, pageIndex: number): string[] {
  return takeDistinct(poolWalk(pool, k, base, pageIndex), k);
}

/** The first k keys of the list whose drawings differ from each other and from the excluded keys. */
export function takeDistinct(keys: readonly string[], k: number, exclude: Iterable<string> = []): string[] {
  const used = drawingsOf(exclude);
  const out: string[] = [];
  for (const key of keys) {
    if (out.length >= k) break;
    const d = drawingOf(key);
    if (used.has(d)) continue;
    used.add(d);
    out.push(key);
  }
  return out;
}

/**
 * Like takeDistinct, and when a test of two keys is given, also passing over a key that the
 * test cannot tell from one already taken.
 */
export function takeApart(keys: readonly string[], k: number, apart?: (a: string, b: string) => boolean): string[] {
  if (!apart) return takeDistinct(keys, k);
  const used = new Set<string>();
  const out: string[] = [];
  for (const key of keys) {
    if (out.length >= k) break;
    const d = drawingOf(key);
    if (used.has(d) || out.some((o) => !apart(o, key))) continue;
    used.add(d);
    out.push(key);
  }
  return out;
}
