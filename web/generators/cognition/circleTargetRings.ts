import { ringRadius, type Box, type CircleTargetItem } from "./circleTarget";

// Geometry of circle-target's answer rings as the sheet draws them, for the tests: what a
// parent would see cut or crossed on paper.

/** The answer ring's stroke width. */
const STROKE = 1.6;
/** Half the widths of the box border (1.2 pt) and of the band line (0.8 pt). */
const BOX_LINE = 0.6;
const BAND_LINE = 0.4;

/** Distance from a point to the nearest point of a picture's square. */
function toSquare(x: number, y: number, it: CircleTargetItem): number {
  return Math.hypot(Math.max(0, Math.abs(x - it.cx) - it.r), Math.max(0, Math.abs(y - it.cy) - it.r));
}

/**
 * Each fault of one group's answer rings, in words: a ring that cuts its own picture's square,
 * crosses another ring, cuts a neighbouring picture's square, or reaches the box border or the band line.
 */
export function answerRingFaults(items: readonly CircleTargetItem[], box: Box, bandBottom: number): string[] {
  const faults: string[] = [];
  const reach = (it: CircleTargetItem) => ringRadius(it.r) + STROKE / 2;
  for (const a of items.filter((it) => it.isTarget)) {
    const out = reach(a);
    // the far corner of the square lies inside the stroke's inner edge
    if (ringRadius(a.r) - STROKE / 2 <= a.r * Math.SQRT2) faults.push(`ring of ${a.slug} cuts its own picture`);
    if (a.cx - out <= box.x + BOX_LINE || a.cx + out >= box.x + box.w - BOX_LINE || a.cy - out <= box.y + BOX_LINE) faults.push(`ring of ${a.slug} reaches the box`);
    if (a.cy + out >= bandBottom - BAND_LINE) faults.push(`ring of ${a.slug} reaches the band line`);
    for (const b of items) {
      if (b === a) continue;
      if (b.isTarget && Math.hypot(a.cx - b.cx, a.cy - b.cy) <= out + reach(b)) faults.push(`rings of ${a.slug} and ${b.slug} meet`);
      if (toSquare(a.cx, a.cy, b) <= out) faults.push(`ring of ${a.slug} cuts ${b.slug}`);
    }
  }
  return faults;
}
