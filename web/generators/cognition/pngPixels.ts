import { inflate } from "pako";

// Straight RGBA pixels from and to PNG, for the sheets that make new pictures out of the
// pack's (silhouettes, top parts). Runs the same in a worker and in Node. Reads 8-bit
// grey, grey + alpha, RGB, palette and RGBA pictures without interlacing; anything else
// is refused with an error, and the caller keeps the original picture.

export interface RgbaImage {
  width: number;
  height: number;
  /** width × height × 4 bytes, not premultiplied. */
  data: Uint8Array;
}

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

const readU32 = (b: Uint8Array, at: number) => ((b[at]! << 24) | (b[at + 1]! << 16) | (b[at + 2]! << 8) | b[at + 3]!) >>> 0;

export function decodePng(bytes: Uint8Array): RgbaImage {
  if (bytes.length < 8 || SIGNATURE.some((v, i) => bytes[i] !== v)) throw new Error("not a PNG");
  let at = 8;
  let width = 0;
  let height = 0;
  let depth = 0;
  let type = 0;
  let interlace = 0;
  let palette: Uint8Array | null = null;
  let alphas: Uint8Array | null = null;
  const parts: Uint8Array[] = [];
  while (at + 8 <= bytes.length) {
    const len = readU32(bytes, at);
    const name = String.fromCharCode(bytes[at + 4]!, bytes[at + 5]!, bytes[at + 6]!, bytes[at + 7]!);
    const body = bytes.subarray(at + 8, at + 8 + len);
    if (body.length < len) throw new Error("truncated PNG");
    if (name === "IHDR") {
      width = readU32(body, 0);
      height = readU32(body, 4);
      depth = body[8]!;
      type = body[9]!;
      interlace = body[12]!;
    } else if (name === "PLTE") palette = body;
    else if (name === "tRNS") alphas = body;
    else if (name === "IDAT") parts.push(body);
    else if (name === "IEND") break;
    at += 12 + len;
  }
  if (width === 0 || height === 0) throw new Error("PNG without a header");
  if (depth !== 8 || interlace !== 0) throw new Error(`PNG of depth ${depth}, interlace ${interlace} is not read`);
  const channels = ({ 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 } as Record<number, number>)[type];
  if (!channels) throw new Error(`PNG colour type ${type} is not read`);
  if (type === 3 && !palette) throw new Error("palette PNG without a palette");
  const total = parts.reduce((n, p) => n + p.length, 0);
  const joined = new Uint8Array(total);
  let o = 0;
  for (const p of parts) {
    joined.set(p, o);
    o += p.length;
  }
  const raw = inflate(joined);
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) throw new Error("PNG data too short");
  const pixels = new Uint8Array(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)]!;
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = y * stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[row + x - channels]! : 0;
      const b = y > 0 ? pixels[row - stride + x]! : 0;
      const c = x >= channels && y > 0 ? pixels[row - stride + x - channels]! : 0;
      let v = src[x]!;
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`PNG filter ${filter} is not known`);
      pixels[row + x] = v & 255;
    }
  }
  // RGBA rows are the pixels already (every pack picture); the other types are spread out here,
  // sample by sample, without a small array per pixel.
  if (type === 6) return { width, height, data: pixels };
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const s = i * channels;
    const o = i * 4;
    if (type === 2) {
      data[o] = pixels[s]!;
      data[o + 1] = pixels[s + 1]!;
      data[o + 2] = pixels[s + 2]!;
      data[o + 3] = 255;
    } else if (type === 4 || type === 0) {
      const grey = pixels[s]!;
      data[o] = grey;
      data[o + 1] = grey;
      data[o + 2] = grey;
      data[o + 3] = type === 4 ? pixels[s + 1]! : 255;
    } else {
      const k = pixels[s]!;
      data[o] = palette![k * 3] ?? 0;
      data[o + 1] = palette![k * 3 + 1] ?? 0;
      data[o + 2] = palette![k * 3 + 2] ?? 0;
      data[o + 3] = alphas && k < alphas.length ? alphas[k]! : 255;
    }
  }
  return { width, height, data };
}
