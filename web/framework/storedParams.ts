// Params come back from storage (history, favourites, topics) holding whatever an older build or a
// hand-edited record left there; these read one field back into what the panel could have made.

/** A stored number rounded into [min, max]; anything not a finite number reads as the fallback. */
export function storedInt(value: unknown, min: number, max: number, fallback: number): number {
  const n = typeof value === "number" && Number.isFinite(value) ? Math.round(value) : fallback;
  return Math.min(max, Math.max(min, n));
}

/** A stored seed as an integer; 1 when it is not a number. */
export function storedSeed(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 1;
}
