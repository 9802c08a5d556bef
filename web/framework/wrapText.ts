import type { PDFFont } from "pdf-lib";
import { textWidth } from "./text";

/**
 * Breaks text into lines no wider than maxWidth, one code point at a time. There is no
 * word breaking, so English also breaks inside words; a single character wider than
 * the width still gets a line of its own.
 */
export function wrapByChars(text: string, font: PDFFont, size: number, maxWidth: number): string[] {
  const lines: string[] = [];
  let line = "";
  for (const ch of text) {
    if (line !== "" && textWidth(font, line + ch, size) > maxWidth) {
      lines.push(line);
      line = ch;
    } else {
      line += ch;
    }
  }
  if (line !== "") lines.push(line);
  return lines;
}
