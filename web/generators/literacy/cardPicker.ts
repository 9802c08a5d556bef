import { mulberry32, seedOr1, shuffle } from "../../framework/random";

// Card sheets draw their cards once per document: one seeded shuffle of the rows, taken in order
// and started again from its beginning when the sheet asks for more cards than there are rows.

/**
 * `count` cards from the shuffle of `rows` by `mulberry32(seed or 1)`, wrapping round.
 * Example: `pickShuffledCards(["a", "b", "c"], 5, 1)` gives the shuffle's three rows, then its first two.
 */
export function pickShuffledCards<T>(rows: readonly T[], count: number, seed: unknown): T[] {
  if (rows.length === 0 || !(count > 0)) return [];
  const order = shuffle(rows, mulberry32(seedOr1(seed)));
  return Array.from({ length: Math.trunc(count) }, (_, k) => order[k % order.length]!);
}

/** The cards of page `page` (from 0): at most `perPage`, and at most what is left of the list. */
export function cardsOfPage<T>(cards: readonly T[], perPage: number, page: number): T[] {
  return cards.slice(page * perPage, page * perPage + perPage);
}

/** The subtitle's card range of a page: "第 a / n 卡" for one card, else "第 a-b / n 卡". */
export function cardRangeText(first: number, onPage: number, total: number): string {
  return onPage <= 1 ? `第 ${first} / ${total} 卡` : `第 ${first}-${first + onPage - 1} / ${total} 卡`;
}

export function clampInt(value: unknown, min: number, max: number, fallback: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : fallback;
  return Math.min(max, Math.max(min, n));
}

/** The value when it is one of the choices, else the fallback. */
export function oneOf<T>(value: unknown, choices: readonly T[], fallback: T): T {
  return choices.includes(value as T) ? (value as T) : fallback;
}
