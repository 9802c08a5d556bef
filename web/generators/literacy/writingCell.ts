import type { PDFFont, PDFPage } from "pdf-lib";
import type { RgbFraction } from "../../framework/contract";
import { color, drawText } from "../../framework/document";
import { drawableText, textWidth } from "../../framework/text";

// The square writing cell with its dashed centre cross (田字格) that the tracing, pinyin,
// dictation and picture-word sheets share, and the text placed in it.

export interface WritingCellStyle {
  outlineWidth: number;
  outline: RgbFraction;
  crossWidth: number;
  cross: RgbFraction;
  /** Dash on and off lengths of the cross; 4 and 4 unless a sheet says otherwise. */
  dash?: readonly [number, number];
  /** How far inside the near and far sides each arm starts and stops; 4 and 2 unless a sheet says otherwise. */
  armInsets?: readonly [number, number];
}

export const crossDash = 4;
export const crossGap = 4;
/** The arms start this far inside the left (bottom) side… */
export const crossStartInset = 4;
/** …and stop this far inside the right (top) side, clipping the last dash. */
export const crossEndInset = 2;

/**
 * The dashes of one arm of a cell side long, as [from, to] offsets from its left (bottom) side:
 * 4 pt dashes with 4 pt gaps from 4 pt inside, a dash starting only while it is short of the far
 * end (2 pt inside) and clipped there. crossDashSpans(20) is [[4, 8], [12, 16]].
 */
export function crossDashSpans(side: number): [number, number][] {
  const end = side - crossEndInset;
  const spans: [number, number][] = [];
  for (let from = crossStartInset; from < end; from += crossDash + crossGap) spans.push([from, Math.min(from + crossDash, end)]);
  return spans;
}

/**
 * Draws the cell's outline and dashed cross; (x, y) is its lower-left corner.
 * Example: `drawWritingCell(page, 70, 600, 40, { outlineWidth: 1.1, outline: ink, crossWidth: 0.6, cross: pink })`.
 */
export function drawWritingCell(page: PDFPage, x: number, y: number, side: number, style: WritingCellStyle): void {
  page.drawRectangle({ x, y, width: side, height: side, borderColor: color(style.outline), borderWidth: style.outlineWidth });
  const [on, off] = style.dash ?? [crossDash, crossGap];
  const [from, to] = style.armInsets ?? [crossStartInset, crossEndInset];
  const end = side - to;
  if (end <= from) return;
  // One dashed stroke per arm: a dash pattern starting at the inset gives exactly the spans above.
  const dash = { thickness: style.crossWidth, color: color(style.cross), dashArray: [on, off], dashPhase: 0 };
  page.drawLine({ start: { x: x + from, y: y + side / 2 }, end: { x: x + end, y: y + side / 2 }, ...dash });
  page.drawLine({ start: { x: x + side / 2, y: y + from }, end: { x: x + side / 2, y: y + end }, ...dash });
}

/** The size at which text is at most maxWidth wide: the given size, or smaller in proportion. */
export function fitTextSize(font: PDFFont, text: string, size: number, maxWidth: number): number {
  const w = textWidth(font, text, size);
  return w > maxWidth && w > 0 ? (size * maxWidth) / w : size;
}

export interface CellText {
  x: number;
  baseline: number;
  size: number;
  width: number;
}

/**
 * Where text stands in a cell: centred horizontally, baseline at the centre − h/2 + 0.2·h (h the
 * font's height at the size), shrunk first so it is at most maxWidth wide (default: the cell).
 */
export function cellTextPlacement(font: PDFFont, text: string, x: number, y: number, side: number, size: number, maxWidth = side): CellText {
  const fitted = fitTextSize(font, text, size, maxWidth);
  const h = font.heightAtSize(fitted);
  const width = textWidth(font, text, fitted);
  return { x: x + (side - width) / 2, baseline: y + side / 2 - h / 2 + 0.2 * h, size: fitted, width };
}

/** Draws text in a cell as cellTextPlacement places it; nothing when the font draws none of it. */
export function drawCellText(
  page: PDFPage,
  font: PDFFont,
  text: string,
  x: number,
  y: number,
  side: number,
  size: number,
  ink: RgbFraction,
  maxWidth = side,
): CellText | null {
  if (drawableText(font, text) === "") return null;
  const at = cellTextPlacement(font, text, x, y, side, size, maxWidth);
  drawText(page, text, at.x, at.baseline, { font, size: at.size, color: ink });
  return at;
}
