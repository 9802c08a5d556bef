import type { Rng } from "../../framework/random";
import { shuffle } from "../../framework/random";

// The line drawings of the colouring pages: vector operations in a square from −1 to 1 (y up),
// stroked without fill. Ten figure families of four variants and a mandala drawn from the page's
// random stream.

export type DrawOp =
  | { kind: "circle"; x: number; y: number; r: number }
  | { kind: "ellipse"; x: number; y: number; rx: number; ry: number }
  | { kind: "line"; x1: number; y1: number; x2: number; y2: number }
  | { kind: "polygon"; points: [number, number][] };

export type Difficulty = "easy" | "medium" | "hard";

export interface ColoringFamily {
  code: string;
  label: string;
  variantCount: number;
  build: (rng: Rng, difficulty: Difficulty, variant: number) => DrawOp[];
}

const C = (x: number, y: number, r: number): DrawOp => ({ kind: "circle", x, y, r });
const E = (x: number, y: number, rx: number, ry: number): DrawOp => ({ kind: "ellipse", x, y, rx, ry });
const L = (x1: number, y1: number, x2: number, y2: number): DrawOp => ({ kind: "line", x1, y1, x2, y2 });
const P = (...points: [number, number][]): DrawOp => ({ kind: "polygon", points });
const rect = (x: number, y: number, w: number, h: number): DrawOp => P([x, y], [x + w, y], [x + w, y + h], [x, y + h]);

/** An arc as 14 line segments. */
export function arc(cx: number, cy: number, r: number, a0: number, a1: number): DrawOp[] {
  const out: DrawOp[] = [];
  for (let i = 0; i < 14; i++) {
    const t0 = a0 + ((a1 - a0) * i) / 14;
    const t1 = a0 + ((a1 - a0) * (i + 1)) / 14;
    out.push(L(cx + r * Math.cos(t0), cy + r * Math.sin(t0), cx + r * Math.cos(t1), cy + r * Math.sin(t1)));
  }
  return out;
}

/** Ten points alternating between radius R and 0.42 R, starting straight up. */
export function starPoints(cx: number, cy: number, R: number): [number, number][] {
  return Array.from({ length: 10 }, (_, i) => {
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    const r = i % 2 === 0 ? R : 0.42 * R;
    return [cx + r * Math.cos(a), cy + r * Math.sin(a)] as [number, number];
  });
}

export function transformOps(ops: readonly DrawOp[], scale: number, dx: number, dy: number, mirror = false): DrawOp[] {
  const sx = mirror ? -scale : scale;
  const X = (x: number) => x * sx + dx;
  const Y = (y: number) => y * scale + dy;
  const s = Math.abs(scale);
  return ops.map((op) => {
    switch (op.kind) {
      case "circle":
        return C(X(op.x), Y(op.y), op.r * s);
      case "ellipse":
        return E(X(op.x), Y(op.y), op.rx * s, op.ry * s);
      case "line":
        return L(X(op.x1), Y(op.y1), X(op.x2), Y(op.y2));
      case "polygon":
        return P(...op.points.map(([x, y]) => [X(x), Y(y)] as [number, number]));
    }
  });
}

// ---------------------------------------------------------------------------
// Motifs, each in the unit square

const motifs: Record<string, DrawOp[]> = {
  flower: [
    ...Array.from({ length: 6 }, (_, i) => {
      const a = (i * Math.PI) / 3;
      return E(0.3 * Math.cos(a), 0.35 + 0.3 * Math.sin(a), 0.2, 0.2);
    }),
    C(0, 0.35, 0.16),
    L(0, 0.05, 0, -0.95),
    P([0, -0.5], [0.35, -0.3], [0.5, -0.45], [0.15, -0.65]),
  ],
  cloud: [C(-0.45, 0, 0.35), C(0.05, 0.2, 0.45), C(0.5, -0.02, 0.32), L(-0.8, -0.3, 0.82, -0.3)],
  shell: [...arc(0, -0.5, 0.9, 0.15, Math.PI - 0.15), L(-0.87, -0.37, 0.87, -0.37), ...[-0.6, -0.3, 0, 0.3, 0.6].map((x) => L(0, -0.5, x * 1.2, 0.25 + 0.1 * (1 - Math.abs(x))))],
  starfish: [P(...starPoints(0, 0, 0.95)), C(0, 0.4, 0.06), C(0.38, 0.12, 0.06), C(0.23, -0.32, 0.06), C(-0.23, -0.32, 0.06), C(-0.38, 0.12, 0.06)],
  cupcake: [P([-0.6, -0.9], [0.6, -0.9], [0.75, -0.1], [-0.75, -0.1]), ...arc(0, -0.1, 0.75, 0, Math.PI), C(0, 0.75, 0.14), L(-0.3, -0.85, -0.38, -0.15), L(0.3, -0.85, 0.38, -0.15)],
  kite: [
    P([0, 0.95], [0.55, 0.2], [0, -0.5], [-0.55, 0.2]),
    L(0, 0.95, 0, -0.5),
    L(-0.55, 0.2, 0.55, 0.2),
    ...arc(0.25, -0.7, 0.25, Math.PI, 2 * Math.PI),
    P([0.1, -0.62], [0.2, -0.55], [0.2, -0.69]),
    P([0.4, -0.85], [0.5, -0.78], [0.5, -0.92]),
    P([-0.02, -0.58], [0.05, -0.5], [0.06, -0.64]),
  ],
  planet: [C(0, 0, 0.55), E(0, 0, 0.95, 0.2), C(-0.2, 0.25, 0.07), C(0.22, -0.2, 0.05)],
  star: [P(...starPoints(0, 0, 0.95))],
};

const motif = (name: string, scale: number, x: number, y: number, mirror = false) => transformOps(motifs[name]!, scale, x, y, mirror);

// ---------------------------------------------------------------------------
// Base drawings

const bases: Record<string, DrawOp[]> = {
  butterfly: [
    E(0, -0.05, 0.08, 0.5),
    C(0, 0.55, 0.11),
    L(-0.04, 0.64, -0.22, 0.88),
    L(0.04, 0.64, 0.22, 0.88),
    C(-0.24, 0.9, 0.04),
    C(0.24, 0.9, 0.04),
    E(-0.48, 0.25, 0.38, 0.32),
    E(0.48, 0.25, 0.38, 0.32),
    E(-0.36, -0.35, 0.26, 0.24),
    E(0.36, -0.35, 0.26, 0.24),
    C(-0.52, 0.28, 0.13),
    C(0.52, 0.28, 0.13),
    C(-0.36, -0.36, 0.09),
    C(0.36, -0.36, 0.09),
    C(-0.75, 0.12, 0.05),
    C(0.75, 0.12, 0.05),
  ],
  flower: [
    ...Array.from({ length: 8 }, (_, i) => {
      const a = (i * Math.PI) / 4;
      return C(0.36 * Math.cos(a), 0.42 + 0.36 * Math.sin(a), 0.2);
    }),
    C(0, 0.42, 0.2),
    C(0, 0.42, 0.08),
    L(0, 0.2, 0, -0.55),
    P([0, -0.2], [0.35, 0.02], [0.55, -0.08], [0.2, -0.32]),
    P([0, -0.35], [-0.35, -0.15], [-0.55, -0.25], [-0.2, -0.47]),
    P([-0.4, -0.55], [0.4, -0.55], [0.3, -0.95], [-0.3, -0.95]),
    L(-0.36, -0.68, 0.36, -0.68),
  ],
  fish: [
    E(-0.12, 0, 0.58, 0.38),
    P([0.42, 0], [0.85, 0.38], [0.78, 0], [0.85, -0.38]),
    C(-0.45, 0.1, 0.09),
    C(-0.47, 0.1, 0.035),
    P([-0.25, 0.34], [0.02, 0.62], [0.18, 0.32]),
    P([-0.05, -0.34], [0.12, -0.55], [0.2, -0.3]),
    ...arc(-0.25, 0, 0.3, -0.9, 0.9),
    C(0, 0.08, 0.07),
    C(0.15, -0.08, 0.07),
    C(0.05, -0.2, 0.06),
    C(-0.78, 0.45, 0.06),
    C(-0.86, 0.62, 0.045),
    C(-0.8, 0.78, 0.035),
  ],
  owl: [
    E(0, -0.12, 0.55, 0.72),
    C(-0.22, 0.28, 0.19),
    C(0.22, 0.28, 0.19),
    C(-0.22, 0.28, 0.07),
    C(0.22, 0.28, 0.07),
    P([-0.07, 0.12], [0.07, 0.12], [0, -0.02]),
    P([-0.42, 0.42], [-0.3, 0.78], [-0.15, 0.5]),
    P([0.42, 0.42], [0.3, 0.78], [0.15, 0.5]),
    E(-0.5, -0.2, 0.12, 0.36),
    E(0.5, -0.2, 0.12, 0.36),
    ...arc(0, -0.25, 0.22, Math.PI + 0.3, 2 * Math.PI - 0.3),
    ...arc(0, -0.45, 0.22, Math.PI + 0.3, 2 * Math.PI - 0.3),
    L(-0.9, -0.86, 0.9, -0.86),
    L(-0.18, -0.84, -0.18, -0.76),
    L(0.18, -0.84, 0.18, -0.76),
  ],
  sun: [
    C(-0.35, 0.42, 0.3),
    ...Array.from({ length: 12 }, (_, i) => {
      const a = (i * Math.PI) / 6;
      return L(-0.35 + 0.38 * Math.cos(a), 0.42 + 0.38 * Math.sin(a), -0.35 + 0.55 * Math.cos(a), 0.42 + 0.55 * Math.sin(a));
    }),
    C(-0.45, 0.48, 0.04),
    C(-0.25, 0.48, 0.04),
    ...arc(-0.35, 0.42, 0.15, Math.PI + 0.5, 2 * Math.PI - 0.5),
    ...transformOps(motifs.cloud!, 0.38, 0.5, 0.25),
    ...arc(0, -1.25, 1.0, 0.55, Math.PI - 0.55),
    ...arc(0, -1.25, 0.82, 0.5, Math.PI - 0.5),
    L(-0.95, -0.8, 0.95, -0.8),
  ],
  tree: [
    P([-0.12, -0.85], [0.12, -0.85], [0.1, -0.1], [-0.1, -0.1]),
    C(0, 0.35, 0.42),
    C(-0.38, 0.08, 0.3),
    C(0.38, 0.08, 0.3),
    C(0, 0.7, 0.25),
    C(-0.2, 0.35, 0.07),
    C(0.22, 0.45, 0.07),
    C(0.35, 0.05, 0.07),
    C(-0.35, 0.02, 0.07),
    L(-0.95, -0.85, 0.95, -0.85),
    L(-0.7, -0.85, -0.65, -0.72),
    L(-0.6, -0.85, -0.62, -0.7),
    L(0.62, -0.85, 0.6, -0.7),
    L(0.72, -0.85, 0.75, -0.72),
  ],
  cake: [
    E(0, -0.82, 0.85, 0.1),
    rect(-0.7, -0.8, 1.4, 0.5),
    rect(-0.5, -0.3, 1.0, 0.42),
    ...arc(-0.35, -0.3, 0.15, Math.PI, 2 * Math.PI),
    ...arc(0, -0.3, 0.15, Math.PI, 2 * Math.PI),
    ...arc(0.35, -0.3, 0.15, Math.PI, 2 * Math.PI),
    rect(-0.3, 0.12, 0.08, 0.3),
    rect(-0.04, 0.12, 0.08, 0.3),
    rect(0.22, 0.12, 0.08, 0.3),
    E(-0.26, 0.52, 0.05, 0.09),
    E(0, 0.52, 0.05, 0.09),
    E(0.26, 0.52, 0.05, 0.09),
    C(-0.45, -0.55, 0.06),
    C(-0.15, -0.6, 0.06),
    C(0.15, -0.55, 0.06),
    C(0.45, -0.6, 0.06),
  ],
  rocket: [
    P([0, 0.92], [0.25, 0.5], [0.25, -0.45], [-0.25, -0.45], [-0.25, 0.5]),
    C(0, 0.3, 0.12),
    C(0, 0.3, 0.07),
    C(0, -0.05, 0.08),
    P([-0.25, -0.15], [-0.5, -0.55], [-0.25, -0.45]),
    P([0.25, -0.15], [0.5, -0.55], [0.25, -0.45]),
    P([-0.15, -0.45], [0, -0.9], [0.15, -0.45]),
    P([-0.08, -0.45], [0, -0.68], [0.08, -0.45]),
    L(-0.25, 0.5, 0.25, 0.5),
    ...transformOps(motifs.star!, 0.12, -0.7, 0.7),
    ...transformOps(motifs.star!, 0.09, 0.72, 0.45),
    C(0.65, -0.4, 0.05),
    C(-0.7, -0.1, 0.04),
  ],
  balloon: [
    E(-0.4, 0.35, 0.3, 0.38),
    E(0.1, 0.5, 0.3, 0.38),
    E(0.52, 0.2, 0.27, 0.34),
    P([-0.44, -0.03], [-0.36, -0.03], [-0.4, -0.1]),
    P([0.06, 0.12], [0.14, 0.12], [0.1, 0.05]),
    P([0.48, -0.14], [0.56, -0.14], [0.52, -0.21]),
    L(-0.4, -0.1, -0.05, -0.8),
    L(0.1, 0.05, -0.02, -0.8),
    L(0.52, -0.21, 0.02, -0.8),
    ...arc(-0.48, 0.45, 0.16, 1.8, 2.6),
    ...arc(0.02, 0.6, 0.16, 1.8, 2.6),
    P([-0.1, -0.78], [0.1, -0.78], [0.06, -0.92], [-0.06, -0.92]),
  ],
  house: [
    rect(-0.6, -0.8, 1.2, 0.9),
    P([-0.75, 0.1], [0, 0.75], [0.75, 0.1]),
    P([0.35, 0.45], [0.35, 0.75], [0.5, 0.75], [0.5, 0.32]),
    rect(-0.15, -0.8, 0.3, 0.5),
    C(0.08, -0.55, 0.025),
    rect(-0.48, -0.25, 0.24, 0.24),
    L(-0.36, -0.25, -0.36, -0.01),
    L(-0.48, -0.13, -0.24, -0.13),
    rect(0.24, -0.25, 0.24, 0.24),
    L(0.36, -0.25, 0.36, -0.01),
    L(0.24, -0.13, 0.48, -0.13),
    C(0, 0.32, 0.1),
    L(-0.15, -0.8, -0.3, -0.98),
    L(0.15, -0.8, 0.3, -0.98),
  ],
};

interface CompositionPlan {
  motifs: [string, string];
  partner: string;
}

const compositions: Record<string, CompositionPlan> = {
  butterfly: { motifs: ["flower", "cloud"], partner: "flower" },
  flower: { motifs: ["flower", "star"], partner: "butterfly" },
  fish: { motifs: ["shell", "starfish"], partner: "fish" },
  owl: { motifs: ["star", "planet"], partner: "tree" },
  sun: { motifs: ["cloud", "kite"], partner: "balloon" },
  tree: { motifs: ["flower", "cloud"], partner: "house" },
  cake: { motifs: ["cupcake", "star"], partner: "balloon" },
  rocket: { motifs: ["planet", "star"], partner: "rocket" },
  balloon: { motifs: ["cloud", "kite"], partner: "house" },
  house: { motifs: ["cloud", "flower"], partner: "tree" },
};

/** Base drawing (variant 0) or one of three compositions of scaled, mirrored copies with motifs. */
export function figureOps(code: string, difficulty: Difficulty, variant: number): DrawOp[] {
  const base = bases[code]!;
  const plan = compositions[code]!;
  const [a, b] = plan.motifs;
  const hard = difficulty === "hard";
  switch (variant % 4) {
    case 0:
      return base.slice();
    case 1:
      return [
        ...transformOps(base, hard ? 0.72 : 0.75, 0, 0.12),
        ...motif(a, hard ? 0.2 : 0.18, -0.74, -0.74),
        ...motif(b, hard ? 0.2 : 0.18, 0.74, -0.74),
        ...motif("star", 0.1, 0.82, 0.82),
      ];
    case 2:
      return [
        ...transformOps(base, hard ? 0.46 : 0.48, -0.45, 0.42),
        ...transformOps(base, hard ? 0.46 : 0.48, 0.45, -0.42, true),
        ...motif(a, 0.22, 0.6, 0.68),
        ...motif(b, 0.22, -0.6, -0.68),
      ];
    default:
      return [
        ...transformOps(base, hard ? 0.58 : 0.6, -0.3, 0.3),
        ...transformOps(bases[plan.partner]!, hard ? 0.36 : 0.34, 0.56, -0.52, plan.partner === code),
        ...motif(a, 0.18, 0.7, 0.72),
        ...arc(-0.45, -0.95, 0.45, 0.2, Math.PI - 0.2),
      ];
  }
}

// ---------------------------------------------------------------------------
// Mandala

export const mandalaLevels: Record<Difficulty, { folds: [number, number]; layers: number; petals: [number, number] }> = {
  easy: { folds: [6, 8], layers: 3, petals: [5, 6] },
  medium: { folds: [8, 10], layers: 4, petals: [6, 8] },
  hard: { folds: [10, 12], layers: 5, petals: [8, 10] },
};

const ringPoint = (n: number, r: number, i: number, phase = 0): [number, number] => {
  const a = (2 * Math.PI * i) / n + phase;
  return [r * Math.cos(a), r * Math.sin(a)];
};
const polar = (r: number, a: number): [number, number] => [r * Math.cos(a), r * Math.sin(a)];

export function buildMandala(rng: Rng, difficulty: Difficulty): DrawOp[] {
  const level = mandalaLevels[difficulty];
  const n = level.folds[Math.floor(rng() * 2)]!;
  const ops: DrawOp[] = [C(0, 0, 1)];
  const kinds = shuffle(["ring", "petals", "circles", "triangles", "rays", "zigzag"], rng).slice(0, level.layers);
  const band = (0.95 - 0.22) / level.layers;
  kinds.forEach((kind, f) => {
    const b = 0.95 - f * band;
    const a = b - band;
    const m = (a + b) / 2;
    const ring = (r: number, radius: number, phase = 0) => {
      for (let i = 0; i < n; i++) ops.push(C(...ringPoint(n, r, i, phase), radius));
    };
    if (kind === "ring") ops.push(C(0, 0, a), C(0, 0, b));
    else if (kind === "petals") {
      const o = (0.6 * Math.PI) / n;
      for (let i = 0; i < n; i++) {
        const c = (2 * Math.PI * i) / n;
        ops.push(P(polar(a, c), polar(m, c + o), polar(b, c), polar(m, c - o)));
      }
      if (rng() > 0.4) ring(m, 0.12 * (b - a));
    } else if (kind === "circles") {
      ring(m, Math.min((b - a) / 2.2, (Math.PI * m) / n / 1.2));
      ops.push(C(0, 0, b));
    } else if (kind === "triangles") {
      const o = (0.55 * Math.PI) / n;
      for (let i = 0; i < n; i++) {
        const c = (2 * Math.PI * i) / n;
        ops.push(P(polar(a, c + o), polar(b, c), polar(a, c - o)));
      }
      if (rng() > 0.5) ring(0.4 * a + 0.6 * b, 0.1 * (b - a));
    } else if (kind === "rays") {
      ops.push(C(0, 0, a), C(0, 0, b));
      for (let i = 0; i < n; i++) ops.push(L(...ringPoint(n, a, i), ...ringPoint(n, b, i)));
    } else {
      ops.push(C(0, 0, a));
      for (let i = 0; i < n; i++) {
        const top = ringPoint(n, b, i, Math.PI / n);
        ops.push(L(...ringPoint(n, a, i), ...top), L(...top, ...ringPoint(n, a, (i + 1) % n)));
      }
    }
  });
  const R = 0.22 - 0.04;
  const k = level.petals[Math.floor(rng() * 2)]!;
  ops.push(C(0, 0, 0.35 * R));
  for (let i = 0; i < k; i++) ops.push(C(...ringPoint(k, 0.7 * R, i), 0.28 * R));
  ops.push(C(0, 0, R));
  return ops;
}

const family = (code: string, label: string): ColoringFamily => ({
  code,
  label,
  variantCount: 4,
  build: (_rng, difficulty, variant) => figureOps(code, difficulty, variant),
});

export const coloringFamilies: readonly ColoringFamily[] = [
  { code: "mandala", label: "几何曼陀罗", variantCount: 20, build: (rng, difficulty) => buildMandala(rng, difficulty) },
  family("butterfly", "蝴蝶花园"),
  family("flower", "花朵植物"),
  family("fish", "海洋贝壳"),
  family("owl", "森林夜晚"),
  family("sun", "阳光彩虹"),
  family("tree", "树木花草"),
  family("cake", "甜品派对"),
  family("rocket", "太空飞行"),
  family("balloon", "天空飞行"),
  family("house", "房屋街景"),
];

export const pictureFamily: ColoringFamily = { code: "picture", label: "主题", variantCount: 1, build: () => [] };
