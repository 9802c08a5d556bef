// Which characters a TrueType font has, read straight from its cmap table: enough for the child
// dialog to say what a name's stamp cannot print, without parsing the whole font on the page.

interface Range {
  start: number;
  end: number;
  /** format 4: the delta and the offset of the glyph index array; format 12: the first glyph. */
  glyphOf: (cp: number) => number;
}

function tableOffset(view: DataView, tag: string): number | null {
  const count = view.getUint16(4);
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const name = String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
    if (name === tag) return view.getUint32(at + 8);
  }
  return null;
}

function format12(view: DataView, at: number): Range[] {
  const groups = view.getUint32(at + 12);
  const out: Range[] = [];
  for (let i = 0; i < groups; i++) {
    const g = at + 16 + i * 12;
    const start = view.getUint32(g);
    const first = view.getUint32(g + 8);
    out.push({ start, end: view.getUint32(g + 4), glyphOf: (cp) => first + cp - start });
  }
  return out;
}

function format4(view: DataView, at: number): Range[] {
  const segments = view.getUint16(at + 6) / 2;
  const ends = at + 14;
  const starts = ends + segments * 2 + 2;
  const deltas = starts + segments * 2;
  const offsets = deltas + segments * 2;
  const out: Range[] = [];
  for (let i = 0; i < segments; i++) {
    const end = view.getUint16(ends + i * 2);
    const start = view.getUint16(starts + i * 2);
    const delta = view.getInt16(deltas + i * 2);
    const rangeOffset = view.getUint16(offsets + i * 2);
    const offsetAt = offsets + i * 2;
    out.push({
      start,
      end,
      glyphOf: (cp) => {
        if (rangeOffset === 0) return (cp + delta) & 0xffff;
        const glyph = view.getUint16(offsetAt + rangeOffset + (cp - start) * 2);
        return glyph === 0 ? 0 : (glyph + delta) & 0xffff;
      },
    });
  }
  return out;
}

/**
 * A test of whether the font maps a code point to a glyph, or null when the bytes are not a
 * TrueType or OpenType font with a Unicode cmap. Example: `fontHasCharacter(bytes)?.(0x4e2d)`.
 */
export function fontHasCharacter(bytes: Uint8Array): ((codePoint: number) => boolean) | null {
  try {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const cmap = tableOffset(view, "cmap");
    if (cmap === null) return null;
    const count = view.getUint16(cmap + 2);
    let best: { rank: number; at: number; format: number } | null = null;
    for (let i = 0; i < count; i++) {
      const rec = cmap + 4 + i * 8;
      const platform = view.getUint16(rec);
      const encoding = view.getUint16(rec + 2);
      const at = cmap + view.getUint32(rec + 4);
      const format = view.getUint16(at);
      // Full Unicode tables first, then the Basic Multilingual Plane ones.
      const rank =
        format === 12 && (platform === 0 || (platform === 3 && encoding === 10)) ? 2 : format === 4 && (platform === 0 || (platform === 3 && encoding === 1)) ? 1 : 0;
      if (rank > 0 && (!best || rank > best.rank)) best = { rank, at, format };
    }
    if (!best) return null;
    const ranges = (best.format === 12 ? format12(view, best.at) : format4(view, best.at)).sort((a, b) => a.start - b.start);
    return (cp) => {
      let lo = 0;
      let hi = ranges.length - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        const r = ranges[mid]!;
        if (cp < r.start) hi = mid - 1;
        else if (cp > r.end) lo = mid + 1;
        else return r.glyphOf(cp) !== 0;
      }
      return false;
    };
  } catch {
    return null;
  }
}
