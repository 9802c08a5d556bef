// Every random draw of a sheet comes from these streams, so that the same params
// always regenerate the same sheet. The formulas are fixed bit for bit.

export type Rng = () => number;

/** Two's-complement reduction to a signed 32-bit integer. */
export function toInt32(value: number): number {
  if (Number.isSafeInteger(value)) return Number(BigInt.asIntN(32, BigInt(value)));
  // Outside the safe range the double has no exact integer meaning; fall back to ToInt32.
  return value | 0;
}

export function mulberry32(seed: number): Rng {
  let s = toInt32(seed);
  return () => {
    s = (s + 0x6d2b79f5) | 0;
    let t = Math.imul(s ^ (s >>> 15), s | 1);
    t = (t + Math.imul(t ^ (t >>> 7), t | 61)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Fisher-Yates from the end; returns a new list and draws length − 1 numbers. */
export function shuffle<T>(items: readonly T[], rng: Rng): T[] {
  const out = items.slice();
  for (let i = out.length - 1; i >= 1; i--) {
    const j = Math.floor(rng() * (i + 1));
    const tmp = out[i]!;
    out[i] = out[j]!;
    out[j] = tmp;
  }
  return out;
}

export function randInt(rng: Rng, min: number, max: number): number {
  return min + Math.floor(rng() * (max - min + 1));
}

/** items[|h| mod length] with h reduced to 32 bits; |−2^31| is 2^31. */
export function pickByHash<T>(hash: number, items: readonly T[]): T {
  const h = Math.abs(toInt32(hash));
  return items[h % items.length]!;
}

/** A params seed of 0 or missing acts as 1. */
export function seedOr1(seed: unknown): number {
  return typeof seed === "number" && Number.isFinite(seed) && seed !== 0 ? Math.trunc(seed) : 1;
}

export function pageSeed(seed: unknown, pageIndex: number): number {
  return seedOr1(seed) * 7919 + pageIndex * 131;
}

export function themeHash(seed: unknown, pageIndex: number): number {
  return seedOr1(seed) * 37 + pageIndex * 101;
}

/** The k keys of page pageIndex, walking reshuffled passes of the pool. */
export function poolWindow<T>(pool: readonly T[], k: number, base: number, pageIndex: number): T[] {
  const n = pool.length;
  if (n === 0 || k <= 0) return [];
  const start = pageIndex * k;
  const block = Math.floor(start / n);
  const offset = start % n;
  const order = shuffle(pool, mulberry32(base + block * 1237));
  if (offset + k <= n) return order.slice(offset, offset + k);
  const next = shuffle(pool, mulberry32(base + (block + 1) * 1237));
  return order.slice(offset).concat(next.slice(0, k - (n - offset)));
}

/** A fresh seed from the clock's low 16 bits, never 0. */
export function newSeed(now: number = Date.now()): number {
  const s = Math.floor(now) % 65536;
  return s === 0 ? 1 : s;
}
