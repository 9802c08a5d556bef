import { describe, expect, it, vi } from "vitest";
import { flashcardImageUrl } from "../../framework/pictures";
import {
  carveSquareMaze,
  connectedMaskCells,
  fittedGridSize,
  hexDirections,
  hexKey,
  makeHexMaze,
  makePolarMaze,
  makeSquareMaze,
  makeSubMaze,
  minMazeCells,
  pickMazeAlgorithm,
  pickMazeLayout,
  pickMazeTopology,
  polarKey,
  polarNeighbours,
  shapeMask,
  squareDirections,
  squareGridSize,
  subMazeSeed,
  type HexMaze,
  type Maze,
  type PolarMaze,
  type SquareMaze,
} from "./mazeConstruction";
import { mazePitch, mazeShapes, mazeThemes } from "./mazeData";
import { mulberry32 } from "../../framework/random";
import { packDrawnKeys } from "./testSupport";

// The all-shapes sweep takes a few seconds on a loaded machine.
vi.setConfig({ testTimeout: 60_000 });

const algorithms = ["dfs", "prim", "wilson", "kruskal"] as const;
const maskCount = (mask: boolean[][]) => mask.flat().filter(Boolean).length;

// Independent of the construction: adjacency read straight off the wall records.
function squareOpen(m: SquareMaze, a: { x: number; y: number }, b: { x: number; y: number }): boolean {
  const d = squareDirections.find((s) => s.dx === b.x - a.x && s.dy === b.y - a.y);
  if (!d || !m.mask[a.y]?.[a.x] || !m.mask[b.y]?.[b.x]) return false;
  return !m.walls[a.y]![a.x]![d.dir] && !m.walls[b.y]![b.x]![d.opposite];
}

function squareComponent(m: SquareMaze, from: { x: number; y: number }): Set<string> {
  const seen = new Set([`${from.x},${from.y}`]);
  const queue = [from];
  while (queue.length) {
    const c = queue.pop()!;
    for (const d of squareDirections) {
      const n = { x: c.x + d.dx, y: c.y + d.dy };
      if (squareOpen(m, c, n) && !seen.has(`${n.x},${n.y}`)) {
        seen.add(`${n.x},${n.y}`);
        queue.push(n);
      }
    }
  }
  return seen;
}

function countSquarePassages(m: SquareMaze): number {
  let n = 0;
  for (let y = 0; y < m.h; y++)
    for (let x = 0; x < m.w; x++) {
      if (squareOpen(m, { x, y }, { x: x + 1, y })) n++;
      if (squareOpen(m, { x, y }, { x, y: y + 1 })) n++;
    }
  return n;
}

/** A cell with mask neighbours of its own; a cell without can never join. */
function connectable(m: SquareMaze): Set<string> {
  const out = new Set<string>();
  for (let y = 0; y < m.h; y++)
    for (let x = 0; x < m.w; x++)
      if (m.mask[y]![x] && squareDirections.some((d) => m.mask[y + d.dy]?.[x + d.dx])) out.add(`${x},${y}`);
  return out;
}

function expectSquarePerfect(m: SquareMaze) {
  const reachable = squareComponent(m, m.start);
  const joinable = connectable(m);
  // Every cell that has a mask neighbour is reached, and the passages form a tree.
  expect(reachable.size).toBe(joinable.size);
  expect(countSquarePassages(m)).toBe(reachable.size - 1);
  // Walls agree on both sides.
  let disagreeing = 0;
  for (let y = 0; y < m.h; y++)
    for (let x = 0; x < m.w; x++)
      for (const d of squareDirections) {
        const nx = x + d.dx;
        const ny = y + d.dy;
        if (m.mask[y]![x] && m.mask[ny]?.[nx] && m.walls[y]![x]![d.dir] !== m.walls[ny]![nx]![d.opposite]) disagreeing++;
      }
  expect(disagreeing).toBe(0);
  expectSquarePath(m);
}

function expectSquarePath(m: SquareMaze) {
  expect(m.path[0]).toEqual(m.start);
  expect(m.path[m.path.length - 1]).toEqual(m.end);
  expect(m.path.every((c, i) => i === 0 || squareOpen(m, m.path[i - 1]!, c))).toBe(true);
  expect(new Set(m.path.map((c) => `${c.x},${c.y}`)).size).toBe(m.path.length);
  expect(m.start.y < m.end.y || (m.start.y === m.end.y && m.start.x <= m.end.x)).toBe(true);
}

function hexOpen(m: HexMaze, a: { q: number; r: number }, b: { q: number; r: number }): boolean {
  const d = hexDirections.find((s) => s.dq === b.q - a.q && s.dr === b.r - a.r);
  const wa = m.cells[hexKey(a)];
  const wb = m.cells[hexKey(b)];
  return !!d && !!wa && !!wb && !wa[d.dir] && !wb[d.opposite];
}

function expectHexPerfect(m: HexMaze) {
  let passages = 0;
  for (const c of m.hexes)
    for (const d of hexDirections) if (hexOpen(m, c, { q: c.q + d.dq, r: c.r + d.dr })) passages++;
  expect(passages / 2).toBe(m.hexes.length - 1);
  const seen = new Set([hexKey(m.start)]);
  const queue = [m.start];
  while (queue.length) {
    const c = queue.shift()!;
    for (const d of hexDirections) {
      const n = { q: c.q + d.dq, r: c.r + d.dr };
      if (hexOpen(m, c, n) && !seen.has(hexKey(n))) {
        seen.add(hexKey(n));
        queue.push(n);
      }
    }
  }
  expect(seen.size).toBe(m.hexes.length);
  expect(m.path[0]).toEqual(m.start);
  expect(m.path[m.path.length - 1]).toEqual(m.end);
  for (let i = 0; i + 1 < m.path.length; i++) expect(hexOpen(m, m.path[i]!, m.path[i + 1]!)).toBe(true);
}

function expectPolarPerfect(m: PolarMaze) {
  const open = (a: { ring: number; sector: number }) =>
    polarNeighbours(m.ringCounts, a).filter((nb) => !m.cells[polarKey(a)]![nb.own] && !m.cells[polarKey(nb.cell)]![nb.other]);
  const total = m.ringCounts.reduce((s, n) => s + n, 0);
  let passages = 0;
  for (const key of Object.keys(m.cells)) {
    const [ring, sector] = key.split(",").map(Number);
    passages += open({ ring: ring!, sector: sector! }).length;
  }
  expect(passages / 2).toBe(total - 1);
  const seen = new Set([polarKey(m.start)]);
  const queue = [m.start];
  while (queue.length) {
    const c = queue.shift()!;
    for (const nb of open(c)) if (!seen.has(polarKey(nb.cell))) (seen.add(polarKey(nb.cell)), queue.push(nb.cell));
  }
  expect(seen.size).toBe(total);
  expect(m.path[0]).toEqual(m.start);
  expect(m.path[m.path.length - 1]).toEqual(m.end);
  for (let i = 0; i + 1 < m.path.length; i++) {
    const next = m.path[i + 1]!;
    expect(open(m.path[i]!).some((nb) => polarKey(nb.cell) === polarKey(next))).toBe(true);
  }
}

function expectPerfect(m: Maze) {
  if (m.topology === "square") expectSquarePerfect(m);
  else if (m.topology === "hex") expectHexPerfect(m);
  else expectPolarPerfect(m);
}

describe("square grid sizes and masks", () => {
  it.each([
    ["square", "easy", 475, 552, 11, 13, null],
    ["square", "medium", 475, 552, 18, 21, null],
    ["square", "hard", 475, 552, 27, 32, null],
    ["circle", "easy", 475, 552, 11, 13, 115],
    ["star", "easy", 475, 552, 19, 22, 110],
    ["landscape", "easy", 475, 552, 11, 8, 88],
    ["square", "easy", 229.5, 246, 5, 6, 30],
    ["hexagon", "easy", 229.5, 246, 4, 4, 4],
    ["pentagon", "easy", 229.5, 246, 4, 4, 4],
    ["octagon", "easy", 229.5, 246, 4, 4, 4],
    ["trapezoid", "easy", 229.5, 246, 4, 4, 5],
  ] as const)("%s %s in %d × %d is %d × %d", (shape, difficulty, bw, bh, w, h, cells) => {
    expect(squareGridSize(shape, mazePitch[difficulty], bw, bh)).toEqual([w, h]);
    if (cells !== null) expect(maskCount(shapeMask(shape, w, h))).toBe(cells);
  });

  it("gives every shape a non-empty mask at every difficulty", () => {
    for (const shape of mazeShapes)
      for (const d of ["easy", "medium", "hard"] as const) {
        const [w, h] = squareGridSize(shape, mazePitch[d], 475, 552);
        expect(maskCount(shapeMask(shape, w, h)), `${shape} ${d}`).toBeGreaterThan(0);
      }
  });
});

describe("mazes worth solving", () => {
  const boxes = [[475, 552], [475, 246], [229.5, 246]] as const;

  it.each([
    // cut down to a few cells by the page of four, now grown in their own proportions
    ["hexagon", "easy", 229.5, 246, 8, 8],
    ["pentagon", "easy", 229.5, 246, 9, 9],
    ["octagon", "easy", 229.5, 246, 8, 8],
    ["trapezoid", "easy", 229.5, 246, 8, 8],
    ["landscape", "easy", 229.5, 246, 6, 5],
    ["flower", "easy", 475, 246, 15, 8],
    // already large enough: the grid stays as it was
    ["square", "easy", 229.5, 246, 5, 6],
    ["square", "easy", 475, 552, 11, 13],
    ["star", "easy", 475, 552, 19, 22],
    ["flower", "easy", 475, 552, 11, 13],
    ["cross", "hard", 475, 552, 45, 52],
  ] as const)("%s %s in %d × %d: %d × %d", (shape, difficulty, bw, bh, w, h) => {
    expect(fittedGridSize(shape, mazePitch[difficulty], bw, bh)).toEqual([w, h]);
  });

  it("no square-cell maze has fewer joined cells than the floor, in any box, at any difficulty", () => {
    for (const shape of mazeShapes)
      for (const difficulty of ["easy", "medium", "hard"] as const)
        for (const [bw, bh] of boxes) {
          const [w, h] = fittedGridSize(shape, mazePitch[difficulty], bw, bh);
          expect(connectedMaskCells(shapeMask(shape, w, h)), `${shape} ${difficulty} ${bw}×${bh}`).toBeGreaterThanOrEqual(minMazeCells);
          // the pitch never drops below half the difficulty's floor
          expect(Math.min(bw / w, bh / h), `${shape} ${difficulty} ${bw}×${bh}`).toBeGreaterThan(mazePitch[difficulty] / 2);
        }
  });

  it("every sub-maze of mixed pages over many seeds is carved through at least the floor of cells", () => {
    for (let seed = 1; seed <= 120; seed++) {
      const p = { seed, topology: "mixed", algorithm: "mixed", shape: "random", difficulty: "easy", layout: "quad" };
      for (let k = 0; k < 4; k++) {
        const m = makeSubMaze(p, seed % 5, k, 229.5, 246);
        const cells = m.topology === "square" ? connectedMaskCells(m.mask) : m.topology === "hex" ? m.hexes.length : Object.keys(m.cells).length;
        expect(cells, `seed ${seed} maze ${k + 1}`).toBeGreaterThanOrEqual(minMazeCells);
        expectPerfect(m);
      }
    }
  });

  it("counts joined cells only", () => {
    const mask = [
      [true, true, false, true],
      [false, true, false, false],
      [false, false, false, true],
    ];
    expect(connectedMaskCells(mask)).toBe(3);
    expect(connectedMaskCells([[false, false]])).toBe(0);
    expect(connectedMaskCells([])).toBe(0);
  });
});

describe("square carving", () => {
  it("makes a perfect maze for every shape, algorithm and difficulty in every box", () => {
    const boxes = [[475, 552], [475, 246], [229.5, 246]] as const;
    for (const shape of mazeShapes)
      for (const algorithm of algorithms)
        for (const difficulty of ["easy", "medium", "hard"])
          for (const [bw, bh] of boxes) {
            if (difficulty === "medium" && bw === 475 && bh === 552) continue;
            const m = makeSquareMaze(4242, { shape, difficulty }, algorithm, bw, bh);
            expect(m.shape).toBe(shape);
            expectSquarePerfect(m);
          }
  });

  it("leaves a star's isolated tip cells closed under every algorithm and still carves the rest", () => {
    const [w, h] = [19, 22];
    const mask = shapeMask("star", w, h);
    const lonely: [number, number][] = [];
    for (let y = 0; y < h; y++)
      for (let x = 0; x < w; x++)
        if (mask[y]![x] && !squareDirections.some((d) => mask[y + d.dy]?.[x + d.dx])) lonely.push([x, y]);
    expect(lonely.length).toBe(2);
    for (const algorithm of algorithms) {
      const walls = carveSquareMaze(algorithm, w, h, mask, mulberry32(99));
      for (const [x, y] of lonely) expect(walls[y]![x]).toEqual({ N: true, E: true, S: true, W: true });
      const m = makeSquareMaze(5, { shape: "star", difficulty: "easy" }, algorithm, 475, 552);
      expectSquarePerfect(m);
    }
  });

  it("keeps an empty mask closed", () => {
    const mask = [[false, false], [false, false]];
    expect(carveSquareMaze("dfs", 2, 2, mask, mulberry32(1)).flat().every((c) => c.N && c.E && c.S && c.W)).toBe(true);
  });

  it("the algorithms carve differently from the same stream", () => {
    const mazes = algorithms.map((a) => JSON.stringify(makeSquareMaze(77, { shape: "square", difficulty: "medium" }, a, 475, 552).walls));
    expect(new Set(mazes).size).toBe(4);
  });
});

describe("hexagonal and polar mazes", () => {
  it.each([
    ["easy", 4, 61, [6, 12, 12, 12]],
    ["medium", 6, 127, [6, 12, 12, 12, 12, 12]],
    ["hard", 8, 217, [6, 12, 12, 12, 12, 12, 12, 12]],
  ] as const)("%s: hex radius %d (%d cells), polar rings %j", (difficulty, radius, cells, rings) => {
    for (const seed of [1, 2, 3]) {
      const hex = makeHexMaze(seed, { difficulty });
      expect(hex.radius).toBe(radius);
      expect(hex.hexes.length).toBe(cells);
      expect(hex.hexes[0]).toEqual({ q: -radius, r: 0 });
      expectHexPerfect(hex);
      expect(hex.start.r < hex.end.r || (hex.start.r === hex.end.r && hex.start.q <= hex.end.q)).toBe(true);
      const polar = makePolarMaze(seed, { difficulty });
      expect(polar.ringCounts).toEqual(rings);
      expect(polar.rings).toBe(rings.length);
      expectPolarPerfect(polar);
    }
  });

  it("never consults the shape", () => {
    const a = makeSubMaze({ seed: 9, topology: "hex", shape: "random" }, 2, 1, 200, 200);
    const b = makeSubMaze({ seed: 9, topology: "hex", shape: "heart" }, 2, 1, 200, 200);
    expect(a).toEqual(b);
    const c = makeSubMaze({ seed: 9, topology: "polar", shape: "random" }, 2, 1, 200, 200);
    const d = makeSubMaze({ seed: 9, topology: "polar", shape: "star" }, 2, 1, 200, 200);
    expect(c).toEqual(d);
  });
});

describe("seeded choices", () => {
  it("reads missing and fixed values without drawing", () => {
    expect(pickMazeLayout({}, 3)).toBe("single");
    expect(pickMazeLayout({ layout: "quad" }, 3)).toBe("quad");
    expect(pickMazeTopology({}, 0)).toBe("square");
    expect(pickMazeTopology({ topology: "bogus" }, 0)).toBe("square");
    expect(pickMazeAlgorithm({}, 0)).toBe("dfs");
    expect(pickMazeAlgorithm({ algorithm: "bogus" }, 0)).toBe("dfs");
    expect(subMazeSeed({ seed: 1 }, 0, 0)).toBe(8932);
    expect(subMazeSeed({ seed: 0 }, 2, 3)).toBe(7919 + 262 + 4052);
  });

  it("seed 1 with everything mixed: page layouts and the first page's sub-mazes", () => {
    const params = { seed: 1, layout: "mixed", topology: "mixed", algorithm: "mixed" };
    expect([0, 1, 2, 3, 4].map((p) => pickMazeLayout(params, p))).toEqual(["quad", "duo", "duo", "quad", "single"]);
    expect([0, 1, 2, 3].map((k) => pickMazeTopology(params, 0, k))).toEqual(["square", "polar", "hex", "polar"]);
    expect(pickMazeAlgorithm(params, 0, 0)).toBe("wilson");
    const first = makeSubMaze({ ...params, shape: "random", difficulty: "easy" }, 0, 0, 229.5, 246);
    const direct = makeSquareMaze(8932, { shape: "random", difficulty: "easy" }, "wilson", 229.5, 246);
    expect(first).toEqual(direct);
    expect(pickMazeTopology(params, 4)).toBe("square");
    expect(pickMazeAlgorithm(params, 4)).toBe("wilson");
  });

  it("same seed and params rebuild identical mazes; another seed differs", () => {
    const p = { seed: 31, topology: "square", algorithm: "dfs", shape: "heart", difficulty: "medium" };
    const a = makeSquareMaze(1234, p, "dfs", 475, 552);
    const b = makeSquareMaze(1234, p, "dfs", 475, 552);
    expect(b).toEqual(a);
    expect(makeSquareMaze(1235, p, "dfs", 475, 552).walls).not.toEqual(a.walls);
    for (const topology of ["hex", "polar", "mixed"]) {
      const q = { ...p, topology, algorithm: "mixed", shape: "random" };
      for (let k = 0; k < 4; k++) expect(makeSubMaze(q, 1, k, 229.5, 246)).toEqual(makeSubMaze(q, 1, k, 229.5, 246));
    }
  });

  it("every mixed sub-maze over many seeds is perfect", () => {
    for (let seed = 1; seed <= 25; seed++) {
      const p = { seed, topology: "mixed", algorithm: "mixed", shape: "random", difficulty: "easy" };
      for (let k = 0; k < 4; k++) expectPerfect(makeSubMaze(p, seed % 5, k, 229.5, 246));
    }
  });
});

describe("themes", () => {
  it("has 156 rows with pictures from the content host and pale colours", () => {
    expect(mazeThemes.length).toBe(156);
    expect(mazeThemes[0]!.title).toBe("小兔子找胡萝卜");
    expect(mazeThemes[155]).toMatchObject({ start: "mountain", end: "snow-capped-mountain" });
    const drawn = packDrawnKeys();
    for (const t of mazeThemes) {
      for (const key of [t.start, t.end, ...t.ambient]) {
        expect(flashcardImageUrl(key), `${t.title}: ${key}`).toBeDefined();
        // the pack has a picture for it, so the start and goal cells are never empty
        expect(drawn.has(key), `${t.title}: ${key} has no picture in the pack`).toBe(true);
      }
      for (const c of [...t.startBg, ...t.endBg]) expect(c).toBeGreaterThanOrEqual(170);
    }
  });
});
