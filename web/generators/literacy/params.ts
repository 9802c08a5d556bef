// Small helpers the literacy sheets use to read stored params and count their pages.

/** A stored number as an integer within [min, max]; anything not a finite number reads as the fallback. */
export function clampInt(value: unknown, min: number, max: number, fallback: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : fallback;
  return Math.min(max, Math.max(min, n));
}

export { storedSeed } from "../../framework/storedParams";

/**
 * Pages that walk a list of n items k at a time, page i starting at item i·k mod n, come round to
 * page 1 again after this many: cyclePages(6, 6) is 1, cyclePages(23, 6) is 23.
 */
export function cyclePages(n: number, k: number): number {
  const size = Math.max(1, Math.trunc(n));
  let a = size;
  let b = Math.max(1, Math.trunc(k)) % size;
  while (b !== 0) [a, b] = [b, a % b];
  return size / a;
}
