import { scaleSmooth, type RgbaImage } from "./pixels";

// Line drawing of a colour picture: at twice its size, an edge wherever the picture meets its
// transparent outside or its colour jumps, thickened once, black on opaque white.

const opaque = 64;
const colourStep = 28;

export function traceEdges(picture: RgbaImage): RgbaImage {
  return traceScaled(scaleSmooth(picture, picture.width * 2, picture.height * 2));
}

/** The edge rules on pixels already at drawing size. */
export function traceScaled(big: RgbaImage): RgbaImage {
  const W = big.width;
  const H = big.height;
  const d = big.data;
  const alpha = (x: number, y: number) => (x < 0 || y < 0 || x >= W || y >= H ? 0 : d[(y * W + x) * 4 + 3]!);
  const edge = new Uint8Array(W * H);
  const steps = [
    [-1, 0],
    [1, 0],
    [0, -1],
    [0, 1],
  ] as const;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = y * W + x;
      if (d[i * 4 + 3]! < opaque) continue;
      let isEdge = false;
      let jump = 0;
      for (const [dx, dy] of steps) {
        const nx = x + dx;
        const ny = y + dy;
        if (alpha(nx, ny) < opaque) {
          isEdge = true;
          break;
        }
        const j = (ny * W + nx) * 4;
        jump = Math.max(jump, Math.abs(d[i * 4]! - d[j]!), Math.abs(d[i * 4 + 1]! - d[j + 1]!), Math.abs(d[i * 4 + 2]! - d[j + 2]!));
      }
      if (isEdge || jump > colourStep) edge[i] = 1;
    }
  }
  const out = new Uint8Array(W * H * 4).fill(255);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      if (!edge[y * W + x]) continue;
      const mark = (px: number, py: number) => {
        if (px < 0 || py < 0 || px >= W || py >= H) return;
        const o = (py * W + px) * 4;
        out[o] = out[o + 1] = out[o + 2] = 0;
      };
      mark(x, y);
      for (const [dx, dy] of steps) mark(x + dx, y + dy);
    }
  }
  return { width: W, height: H, data: out };
}
