import type { PDFFont, PDFPage } from "pdf-lib";
import type { RgbFraction } from "./contract";
import { color, drawText, pageWidth } from "./document";
import { textWidth } from "./text";

const starGold: RgbFraction = [0.96, 0.72, 0.1];

/** A five-pointed star standing on the baseline, for the ⭐ that no font here can draw. */
export function drawStar(page: PDFPage, x: number, baseline: number, size: number, fill: RgbFraction = starGold): number {
  const r = size * 0.5;
  const points: string[] = [];
  for (let k = 0; k < 10; k++) {
    const radius = k % 2 === 0 ? r : r * 0.45;
    const angle = -Math.PI / 2 + (k * Math.PI) / 5;
    // drawSvgPath flips y: positive y in the path goes down the page.
    points.push(`${(radius * Math.cos(angle)).toFixed(2)} ${(radius * Math.sin(angle)).toFixed(2)}`);
  }
  page.drawSvgPath(`M ${points.join(" L ")} Z`, { x: x + r, y: baseline + r * 0.72, color: color(fill) });
  return 2 * r;
}

/** A centred line whose ⭐ (if any) is drawn as a gold star. */
export function drawCentredStarLine(page: PDFPage, text: string, baseline: number, font: PDFFont, size: number, ink: RgbFraction): void {
  const star = text.indexOf("⭐");
  if (star < 0) {
    drawText(page, text, (pageWidth - textWidth(font, text, size)) / 2, baseline, { font, size, color: ink });
    return;
  }
  const before = text.slice(0, star);
  const after = text.slice(star + "⭐".length);
  const total = textWidth(font, before, size) + size + textWidth(font, after, size);
  let x = (pageWidth - total) / 2;
  x += drawText(page, before, x, baseline, { font, size, color: ink });
  x += drawStar(page, x, baseline - 1, size);
  drawText(page, after, x, baseline, { font, size, color: ink });
}
