import type { PDFFont } from "pdf-lib";

// A document never fails because of a character: whatever a font cannot draw is left
// out (Helvetica's encoding is small; the CJK font has no emoji).
const charSets = new WeakMap<readonly number[], Set<number>>();

function supported(font: PDFFont): Set<number> {
  const list = font.getCharacterSet();
  let set = charSets.get(list);
  if (!set) {
    set = new Set(list);
    charSets.set(list, set);
  }
  return set;
}

export function drawableText(font: PDFFont, text: string): string {
  const set = supported(font);
  let out = "";
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    if (set.has(cp)) out += ch;
  }
  return out;
}

export function textWidth(font: PDFFont, text: string, size: number): number {
  return font.widthOfTextAtSize(drawableText(font, text), size);
}

/** Every character outside 0x20..0x7E removed, then trimmed. */
export function toPrintableAscii(text: string | null | undefined): string {
  if (!text) return "";
  return text.replace(/[^\x20-\x7E]/g, "").trim();
}
