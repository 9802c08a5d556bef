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
