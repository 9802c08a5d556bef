import { decodePng, type RgbaImage } from "../cognition/pngPixels";

// The one road from picture bytes to pixels for the craft sheets: pure JS decoding (the same in
// the page and in Node), a cap on the size a picture is worked at, and a cache of what was made
// from each picture for the page's life, so a preview refresh never works a picture twice.

export { decodePng, type RgbaImage };

/** Pictures larger than this on a side are reduced before any pixel work. */
export const maxProcessSide = 512;

const decoded = new WeakMap<Uint8Array, RgbaImage | null>();

/** The picture's pixels, at most `maxProcessSide` on a side; null when the bytes are not a PNG we read. */
export function pictureToPixels(bytes: Uint8Array): RgbaImage | null {
  if (decoded.has(bytes)) return decoded.get(bytes)!;
  let image: RgbaImage | null = null;
  try {
    image = capSize(decodePng(bytes), maxProcessSide);
  } catch (err) {
    console.warn("[crafts] decode_failed", err);
  }
  decoded.set(bytes, image);
  return image;
}

/** Averages blocks down so the longer side is at most `max`; smaller pictures are returned as they are. */
export function capSize(image: RgbaImage, max: number): RgbaImage {
  const side = Math.max(image.width, image.height);
  if (side <= max) return image;
  const f = max / side;
  return scaleSmooth(image, Math.max(1, Math.round(image.width * f)), Math.max(1, Math.round(image.height * f)));
}

/**
 * Resamples with bilinear weights on premultiplied colour (so transparent neighbours do not darken
 * the edge); a reduction averages every source pixel it covers.
 */
export function scaleSmooth(src: RgbaImage, width: number, height: number): RgbaImage {
  const out = new Uint8Array(width * height * 4);
  const sx = src.width / width;
  const sy = src.height / height;
  const d = src.data;
  const acc = [0, 0, 0, 0];
  const add = (x: number, y: number, w: number) => {
    const i = (y * src.width + x) * 4;
    const a = d[i + 3]! * w;
    acc[0]! += d[i]! * a;
    acc[1]! += d[i + 1]! * a;
    acc[2]! += d[i + 2]! * a;
    acc[3]! += a;
  };
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      acc[0] = acc[1] = acc[2] = acc[3] = 0;
      let weight = 0;
      if (sx > 1 || sy > 1) {
        const x0 = Math.floor(x * sx);
        const x1 = Math.max(x0 + 1, Math.floor((x + 1) * sx));
        const y0 = Math.floor(y * sy);
        const y1 = Math.max(y0 + 1, Math.floor((y + 1) * sy));
        for (let yy = y0; yy < Math.min(y1, src.height); yy++) {
          for (let xx = x0; xx < Math.min(x1, src.width); xx++) {
            add(xx, yy, 1);
            weight++;
          }
        }
      } else {
        const fx = Math.min(src.width - 1, Math.max(0, (x + 0.5) * sx - 0.5));
        const fy = Math.min(src.height - 1, Math.max(0, (y + 0.5) * sy - 0.5));
        const x0 = Math.floor(fx);
        const y0 = Math.floor(fy);
        const x1 = Math.min(src.width - 1, x0 + 1);
        const y1 = Math.min(src.height - 1, y0 + 1);
        const tx = fx - x0;
        const ty = fy - y0;
        add(x0, y0, (1 - tx) * (1 - ty));
        add(x1, y0, tx * (1 - ty));
        add(x0, y1, (1 - tx) * ty);
        add(x1, y1, tx * ty);
        weight = 1;
      }
      const o = (y * width + x) * 4;
      const alpha = acc[3]! / weight;
      out[o + 3] = Math.round(alpha);
      if (acc[3]! > 0) {
        out[o] = Math.round(acc[0]! / acc[3]!);
        out[o + 1] = Math.round(acc[1]! / acc[3]!);
        out[o + 2] = Math.round(acc[2]! / acc[3]!);
      }
    }
  }
  return { width, height, data: out };
}

/** Bounding box of the pixels with alpha above `threshold`, or null when there are none. */
export function alphaBox(image: RgbaImage, threshold: number): { left: number; top: number; right: number; bottom: number } | null {
  let left = image.width;
  let top = image.height;
  let right = -1;
  let bottom = -1;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      if (image.data[(y * image.width + x) * 4 + 3]! > threshold) {
        if (x < left) left = x;
        if (x > right) right = x;
        if (y < top) top = y;
        if (y > bottom) bottom = y;
      }
    }
  }
  return right < 0 ? null : { left, top, right, bottom };
}

const made = new Map<string, unknown>();
/** Results kept at most; new seeds keep making new cut pictures, so the least recently used go. */
export const madeLimit = 800;

/** What `make` gives for `key`, made once for the page's life (a null result is kept too). */
export function madeOnce<T>(key: string, make: () => T): T {
  if (made.has(key)) {
    const value = made.get(key) as T;
    made.delete(key);
    made.set(key, value);
    return value;
  }
  const value = make();
  made.set(key, value);
  if (made.size > madeLimit) made.delete(made.keys().next().value!);
  return value;
}

/** How many results the page keeps; for tests and benchmarks. */
export function madeCount(): number {
  return made.size;
}
