import type { PDFFont } from "pdf-lib";
import { pageWidth } from "../../framework/document";
import { textWidth } from "../../framework/text";

// Frame pieces the literacy worksheets share.

/** The title row, pictures and gaps included, stays this far inside the page edges. */
const TITLE_MARGIN = 40;

/**
 * The title size: 26 pt, or smaller so that the text and its two pictures fit between the page
 * margins (a long child's name shrinks the title instead of running over the frame).
 */
export function fitTitleSize(font: PDFFont, text: string, pictureSize: number, gap = 14, size = 26): number {
  const room = pageWidth - 2 * TITLE_MARGIN - 2 * (pictureSize + gap);
  const w = textWidth(font, text, size);
  return w > room ? (size * room) / w : size;
}

/** A card's place on the page (lower-left corner, width, height). */
export interface Slot {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Where the picture-card sheets put their cards, between the subtitle and the footer. */
export const cardBox: Slot = { x: 50, y: 130, w: 495, h: 842 - 175 - 130 };

/** The box cut into equal cards, `gap` apart, filled row by row from the top. */
export function gridSlots(box: Slot, columns: number, rows: number, gap: number): Slot[] {
  const w = (box.w - gap * (columns - 1)) / columns;
  const h = (box.h - gap * (rows - 1)) / rows;
  const out: Slot[] = [];
  for (let r = 0; r < rows; r++) for (let c = 0; c < columns; c++) out.push({ x: box.x + c * (w + gap), y: box.y + box.h - (r + 1) * h - r * gap, w, h });
  return out;
}
