import { silhouetteMasks } from "./silhouetteData";

// Two pictures whose shadows have nearly the same outline (balls, round faces, flags) cannot
// be told apart as shadows. The outlines are 16 × 16 masks made from the pack's pictures.

export const MASK_SIDE = 16;
/** Outlines overlapping more than this share of their area count as alike. */
export const SILHOUETTE_ALIKE = 0.75;

const bitCount = (n: number) => ((n & 1) + ((n >> 1) & 1) + ((n >> 2) & 1) + ((n >> 3) & 1));

/** Overlap of two outlines: shared cells over cells of either; null when a mask is missing. */
export function silhouetteOverlap(a: string, b: string): number | null {
  const ma = silhouetteMasks[a];
  const mb = silhouetteMasks[b];
  if (!ma || !mb) return null;
  let both = 0;
  let either = 0;
  for (let i = 0; i < ma.length; i++) {
    const x = parseInt(ma[i]!, 16);
    const y = parseInt(mb[i]!, 16);
    both += bitCount(x & y);
    either += bitCount(x | y);
  }
  return either === 0 ? 1 : both / either;
}

/** True when the two shadows can be told apart; a picture without a mask is not risked. */
export function silhouettesApart(a: string, b: string): boolean {
  const o = silhouetteOverlap(a, b);
  return o !== null && o <= SILHOUETTE_ALIKE;
}
