// The colour and alpha planes pdf-lib's PNG embedder makes, for the one kind of PNG every pack
// picture is (8-bit RGBA, not interlaced), unfiltered straight into the planes: pdf-lib's decoder
// inflates more slowly and goes through a whole RGBA copy first. Any other PNG, and any stream
// that does not inflate whole, gets null so the caller decodes it with pdf-lib as before; a valid
// stream inflates to one result whoever inflates it, so the planes are the same bytes either way.
import pako from "pako";

export interface PngPlanes {
  width: number;
  height: number;
  /** RGB samples, 3 bytes a pixel. */
  rgb: Uint8Array;
  /** Alpha samples, or null when every pixel is opaque (pdf-lib then writes no mask). */
  alpha: Uint8Array | null;
}

const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

function chunkType(png: Uint8Array, at: number): string {
  return String.fromCharCode(png[at]!, png[at + 1]!, png[at + 2]!, png[at + 3]!);
}

/** The zlib data of a plain 8-bit RGBA PNG and its size, or null for anything else. */
export function rgbaPngData(png: Uint8Array): { width: number; height: number; data: Uint8Array } | null {
  if (png.length < 33 || signature.some((b, i) => png[i] !== b)) return null;
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let width = 0;
  let height = 0;
  const parts: Uint8Array[] = [];
  let at = 8;
  let first = true;
  while (at + 8 <= png.length) {
    const length = view.getUint32(at);
    const type = chunkType(png, at + 4);
    const body = at + 8;
    if (body + length + 4 > png.length) return null;
    if (first) {
      if (type !== "IHDR" || length !== 13) return null;
      width = view.getUint32(body);
      height = view.getUint32(body + 4);
      const [depth, colourType, compression, filter, interlace] = png.subarray(body + 8, body + 13);
      if (depth !== 8 || colourType !== 6 || compression !== 0 || filter !== 0 || interlace !== 0) return null;
      if (width === 0 || height === 0 || width * height > 1 << 26) return null;
      first = false;
    } else if (type === "IDAT") parts.push(png.subarray(body, body + length));
    else if (type === "acTL") return null; // animated: pdf-lib refuses it, so must this
    else if (type === "IEND") break;
    at = body + length + 4;
  }
  if (first || parts.length === 0) return null;
  const data = parts.length === 1 ? parts[0]! : concat(parts);
  return { width, height, data };
}

function concat(parts: readonly Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

function inflate(data: Uint8Array): Uint8Array | null {
  try {
    const raw: unknown = pako.inflate(data);
    return raw instanceof Uint8Array ? raw : null; // an unfinished stream gives nothing
  } catch {
    return null;
  }
}

/**
 * Undoes the PNG row filters of 8-bit RGBA rows (each a filter byte and `width * 4` samples) and
 * splits the pixels into planes; null on a filter type PNG does not define.
 */
export function unfilterRgba(raw: Uint8Array, width: number, height: number): PngPlanes | null {
  const stride = width * 4;
  const rowBytes = stride + 1;
  if (raw.length !== rowBytes * height) return null;
  for (let y = 0; y < height; y++) {
    const row = y * rowBytes + 1;
    const up = row - rowBytes; // the row above, unfiltered already (none for the first row)
    const filter = raw[row - 1];
    const hasUp = y > 0;
    switch (filter) {
      case 0:
        break;
      case 1:
        for (let i = 4; i < stride; i++) raw[row + i] = (raw[row + i]! + raw[row + i - 4]!) & 255;
        break;
      case 2:
        if (hasUp) for (let i = 0; i < stride; i++) raw[row + i] = (raw[row + i]! + raw[up + i]!) & 255;
        break;
      case 3:
        if (hasUp) {
          for (let i = 0; i < 4; i++) raw[row + i] = (raw[row + i]! + (raw[up + i]! >> 1)) & 255;
          for (let i = 4; i < stride; i++) raw[row + i] = (raw[row + i]! + ((raw[row + i - 4]! + raw[up + i]!) >> 1)) & 255;
        } else {
          for (let i = 4; i < stride; i++) raw[row + i] = (raw[row + i]! + (raw[row + i - 4]! >> 1)) & 255;
        }
        break;
      case 4:
        if (hasUp) {
          // left and upper-left are 0 for the first pixel, so its predictor is the one above
          for (let i = 0; i < 4; i++) raw[row + i] = (raw[row + i]! + raw[up + i]!) & 255;
          for (let i = 4; i < stride; i++) {
            const a = raw[row + i - 4]!;
            const b = raw[up + i]!;
            const c = raw[up + i - 4]!;
            const pa = Math.abs(b - c);
            const pb = Math.abs(a - c);
            const pc = Math.abs(a + b - 2 * c);
            raw[row + i] = (raw[row + i]! + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 255;
          }
        } else {
          // with no row above the predictor is the left sample
          for (let i = 4; i < stride; i++) raw[row + i] = (raw[row + i]! + raw[row + i - 4]!) & 255;
        }
        break;
      default:
        return null;
    }
  }
  return splitRgba(raw, width, height, rowBytes, 1);
}

/**
 * The planes of 8-bit RGBA rows `rowBytes` apart, each starting `offset` bytes in: a PNG's
 * unfiltered rows (a filter byte first) or a sheet's own pixels (packed rows, offset 0).
 */
export function splitRgba(data: Uint8Array, width: number, height: number, rowBytes = width * 4, offset = 0): PngPlanes {
  const pixels = width * height;
  const rgb = new Uint8Array(pixels * 3);
  const alpha = new Uint8Array(pixels);
  let opaque = true;
  let p = 0;
  for (let y = 0; y < height; y++) {
    let at = y * rowBytes + offset;
    for (let x = 0; x < width; x++, p++, at += 4) {
      rgb[p * 3] = data[at]!;
      rgb[p * 3 + 1] = data[at + 1]!;
      rgb[p * 3 + 2] = data[at + 2]!;
      const a = data[at + 3]!;
      alpha[p] = a;
      if (a !== 255) opaque = false;
    }
  }
  return { width, height, rgb, alpha: opaque ? null : alpha };
}

/** The planes of a plain 8-bit RGBA PNG, or null when pdf-lib must decode it. */
export function rgbaPngPlanes(png: Uint8Array): PngPlanes | null {
  const found = rgbaPngData(png);
  if (!found) return null;
  const raw = inflate(found.data);
  return raw ? unfilterRgba(raw, found.width, found.height) : null;
}

/**
 * A made-up picture like the pack's (a shaded disc with an outline on a clear ground, rows under
 * every filter), for a thread to prepare once before its first real picture: a fresh engine runs
 * the decoding and deflating code several times slower until it has compiled it.
 */
export function practicePng(size = 128): Uint8Array {
  const stride = size * 4 + 1;
  const raw = new Uint8Array(size * stride);
  const r = size / 2 - 4;
  for (let y = 0; y < size; y++) {
    raw[y * stride] = y % 5;
    for (let x = 0; x < size; x++) {
      const d = Math.hypot(x - size / 2, y - size / 2);
      const at = y * stride + 1 + x * 4;
      if (d > r + 2) continue;
      const edge = d > r - 3;
      raw.set(edge ? [40, 30, 20, 255] : [250 - (x >> 1), 180 + (y >> 2), 60 + ((x * y) & 63), d > r ? 128 : 255], at);
    }
  }
  const ihdr = new Uint8Array(13);
  const view = new DataView(ihdr.buffer);
  view.setUint32(0, size);
  view.setUint32(4, size);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const chunk = (type: string, body: Uint8Array) => {
    const out = new Uint8Array(12 + body.length);
    new DataView(out.buffer).setUint32(0, body.length);
    out.set([...type].map((c) => c.charCodeAt(0)), 4);
    out.set(body, 8);
    return out;
  };
  return concat([new Uint8Array(signature), chunk("IHDR", ihdr), chunk("IDAT", pako.deflate(raw)), chunk("IEND", new Uint8Array())]);
}
