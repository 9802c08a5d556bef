import { describe, expect, it, vi } from "vitest";
import { PDFPage } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { imageCache, setImageFetch } from "../../framework/pictures";
import { makePng, readPdf, renderFirstPage } from "../../framework/nodeSupport";
import { hexDirections, polarNeighbours, squareDirections, type Maze } from "./mazeConstruction";
import { mazeAlgorithmHint, mazeDefaults, mazeGenerator, normalizeMazeParams, planMazePage, type MazeParams } from "./maze";
import { useSheetTestHost } from "../../framework/sheetTestHost";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const png = makePng(4, 4, () => [40, 160, 40, 255]);
const { fetched } = useSheetTestHost({ answer: () => png });

const params = (patch: Partial<MazeParams> = {}): MazeParams => ({ ...mazeDefaults, ...patch });
const generate = async (p: MazeParams, options = {}) => readPdf(await mazeGenerator.generatePdf(p, options));
const squash = (s: string) => s.replace(/\s+/g, "");

/** The drawn answer path is a walk through open walls from start to end. */
function expectRealPath(m: Maze) {
  const p = m.path as unknown as Record<string, number>[];
  expect(p[0]).toEqual(m.start);
  expect(p[p.length - 1]).toEqual(m.end);
  for (let i = 0; i + 1 < p.length; i++) {
    const a = p[i]!;
    const b = p[i + 1]!;
    if (m.topology === "square") {
      const d = squareDirections.find((s) => s.dx === b.x! - a.x! && s.dy === b.y! - a.y!)!;
      expect(d).toBeDefined();
      expect(m.mask[b.y!]![b.x!]).toBe(true);
      expect(m.walls[a.y!]![a.x!]![d.dir] || m.walls[b.y!]![b.x!]![d.opposite]).toBe(false);
    } else if (m.topology === "hex") {
      const d = hexDirections.find((s) => s.dq === b.q! - a.q! && s.dr === b.r! - a.r!)!;
      expect(d).toBeDefined();
      expect(m.cells[`${a.q},${a.r}`]![d.dir] || m.cells[`${b.q},${b.r}`]![d.opposite]).toBe(false);
    } else {
      const nb = polarNeighbours(m.ringCounts, { ring: a.ring!, sector: a.sector! }).find(
        (n) => n.cell.ring === b.ring && n.cell.sector === b.sector,
      )!;
      expect(nb).toBeDefined();
      expect(m.cells[`${a.ring},${a.sector}`]![nb.own] || m.cells[`${b.ring},${b.sector}`]![nb.other]).toBe(false);
    }
  }
}

/** Centres of the path's cells on the page, from the drawing rules of each grid, not from the drawing code. */
function pathCentres(m: Maze, box: { x: number; y: number; w: number; h: number }): (readonly [number, number])[] {
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  if (m.topology === "square") {
    const g = Math.min(box.w / m.w, box.h / m.h);
    const left = cx - (g * m.w) / 2;
    const bottom = cy - (g * m.h) / 2;
    return m.path.map((c) => [left + (c.x + 0.5) * g, bottom + (m.h - c.y - 0.5) * g] as const);
  }
  if (m.topology === "hex") {
    const R = m.radius;
    const o = Math.min(box.w / (Math.sqrt(3) * (2 * R + 1)), box.h / (3 * R + 2));
    return m.path.map((c) => [cx + o * Math.sqrt(3) * (c.q + c.r / 2), cy - 1.5 * o * c.r] as const);
  }
  const rw = (Math.min(box.w, box.h) / 2 - 4) / m.rings;
  return m.path.map((c) => {
    const n = m.ringCounts[c.ring]!;
    const theta = ((c.sector + 0.5) / n) * 2 * Math.PI - Math.PI / 2;
    const rho = (c.ring + 0.5) * rw;
    return [cx + rho * Math.cos(theta), cy - rho * Math.sin(theta)] as const;
  });
}

describe("page plans", () => {
  it("default params with seed 1: four, two, two, four and one maze; page 1 square, polar, hex, polar", () => {
    const plans = [0, 1, 2, 3, 4].map((p) => planMazePage(mazeDefaults, p));
    expect(plans.map((p) => p.mazes.length)).toEqual([4, 2, 2, 4, 1]);
    expect(plans.map((p) => p.kind)).toEqual(["quad", "duo", "duo", "quad", "square"]);
    expect(plans[0]!.mazes.map((m) => m.topology)).toEqual(["square", "polar", "hex", "polar"]);
    for (const plan of plans) plan.mazes.forEach(expectRealPath);
  });

  it("cells and boxes of two- and four-maze pages stay inside the area, in reading order", () => {
    const quad = planMazePage(params({ layout: "quad" }), 0);
    expect(quad.cells.map((c) => [c.x, c.y + c.h])).toEqual([[60, 672], [305.5, 672], [60, 388], [305.5, 388]]);
    expect(quad.boxes.every((b) => b.w === 229.5 && b.h === 246)).toBe(true);
    const duo = planMazePage(params({ layout: "duo" }), 0);
    expect(duo.cells.map((c) => [c.x, c.y, c.w, c.h])).toEqual([[60, 404, 475, 268], [60, 120, 475, 268]]);
    for (const b of [...quad.cells, ...duo.cells]) {
      expect(b.x).toBeGreaterThanOrEqual(60);
      expect(b.x + b.w).toBeLessThanOrEqual(535 + 1e-9);
      expect(b.y).toBeGreaterThanOrEqual(120);
    }
  });

  it("the answer version changes nothing of the mazes; the same seed rebuilds them, another seed does not", () => {
    for (const layout of ["single", "duo", "quad", "mixed"]) {
      for (let p = 0; p < 4; p++) {
        const plain = planMazePage(params({ layout, seed: 11 }), p);
        expect(planMazePage(params({ layout, seed: 11, withSolution: true }), p)).toEqual(plain);
        plain.mazes.forEach(expectRealPath);
      }
    }
    expect(planMazePage(params({ seed: 12 }), 0)).not.toEqual(planMazePage(params({ seed: 11 }), 0));
    expect(planMazePage(params({ seed: 0 }), 2)).toEqual(planMazePage(params({ seed: 1 }), 2));
  });

  it("reads missing layout, topology and algorithm as one square depth-first maze", () => {
    const { layout: _l, topology: _t, algorithm: _a, ...rest } = mazeDefaults;
    const plan = planMazePage(rest as MazeParams, 3);
    const fixed = planMazePage(params({ layout: "single", topology: "square", algorithm: "dfs" }), 3);
    expect(plan.kind).toBe("square");
    expect(plan).toEqual(fixed);
  });
});

describe("stored params", () => {
  it.each([
    [{ count: 0 }, 1],
    [{ count: -3 }, 1],
    [{ count: 99 }, 20],
    [{ count: 7.6 }, 8],
    [{ count: "x" as unknown as number }, 5],
  ])("getPageCount of %j is %i", (patch, pages) => {
    expect(mazeGenerator.getPageCount(params(patch))).toBe(pages);
  });

  it("clamps unknown values and builds the clamped sheet", async () => {
    const p = normalizeMazeParams({ difficulty: "insane", shape: "blob", count: 50, seed: Number.NaN, decorate: "no" as unknown as boolean });
    expect(p).toMatchObject({ difficulty: "easy", shape: "random", count: 20, seed: 1, decorate: true, withSolution: false });
    const pages = await generate({ ...mazeDefaults, difficulty: "insane", count: 25, layout: "single", topology: "square" });
    expect(pages.length).toBe(20);
    expect(squash(pages[0]!.text)).toContain("难度：简单");
  });
});

describe("the sheet", () => {
  it("default sheet: five pages with their titles, page labels, maze labels and captions", async () => {
    const pages = await generate(mazeDefaults);
    expect(pages.length).toBe(5);
    for (const page of pages) {
      expect(page.width).toBe(595);
      expect(page.height).toBe(842);
    }
    const texts = pages.map((p) => squash(p.text));
    expect(texts[0]).toContain("四关迷宫挑战");
    expect(texts[0]).toContain("难度：简单共4关第1/5页");
    expect(texts[1]).toContain("双关迷宫挑战");
    expect(texts[3]).toContain("第4/5页");
    const plan0 = planMazePage(mazeDefaults, 0);
    for (const m of plan0.mazes) expect(texts[0]).toContain(m.theme.title);
    expect(texts[0]).toContain("一关接一关，把每个小伙伴都送回家！");
    const square = planMazePage(mazeDefaults, 4).mazes[0]!;
    expect(square.topology).toBe("square");
    expect(texts[4]).toContain(square.theme.title);
    expect(texts[4]).toContain("第5/5关");
    expect(texts[4]).toContain("从起点出发，找到通往终点的路吧！");
    expect(texts[4]).toContain("禾页·纸短，童年长");
    expect(fetched.some((u) => u.includes("/mirelo/flashcard/"))).toBe(true);
  });

  it("one hexagonal maze: its theme title, grid name and page label", async () => {
    const pages = await generate(params({ layout: "single", topology: "hex" }));
    const plan = planMazePage(params({ layout: "single", topology: "hex" }), 0);
    expect(plan.kind).toBe("one");
    const m = plan.mazes[0]!;
    expect(m.topology === "hex" && m.radius).toBe(4);
    const text = pages[0]!.text;
    expect(squash(text)).toContain("难度：简单形状：六边形");
    expect(squash(text)).toContain("第1/5关");
    expect(squash(text)).toContain(m.theme.title);
  });

  it("answer version: the red path runs through the cells of the square maze, and only there", async () => {
    const p = params({ layout: "single", topology: "square", algorithm: "dfs", shape: "square", count: 1, decorate: false });
    const plan = planMazePage(p, 0);
    const m = plan.mazes[0]!;
    if (m.topology !== "square") throw new Error("expected a square maze");
    const g = Math.min(475 / m.w, 552 / m.h);
    const left = 60 + (475 - g * m.w) / 2;
    const bottom = 120 + (552 - g * m.h) / 2;
    const centre = (c: { x: number; y: number }) => [left + (c.x + 0.5) * g, bottom + (m.h - c.y - 0.5) * g] as const;
    const isRed = ([r, gg, b]: [number, number, number]) => r > 180 && gg < 90 && b < 90;
    const inner = m.path.slice(1, -1);
    expect(inner.length).toBeGreaterThan(0);
    const answerBytes = await mazeGenerator.generatePdf({ ...p, withSolution: true });
    const answer = await renderFirstPage(answerBytes);
    const plain = await renderFirstPage(await mazeGenerator.generatePdf(p));
    for (const c of inner) {
      expect(isRed(answer.at(...centre(c)))).toBe(true);
      expect(isRed(plain.at(...centre(c)))).toBe(false);
    }
    const onPath = new Set(m.path.map((c) => `${c.x},${c.y}`));
    for (let y = 0; y < m.h; y++)
      for (let x = 0; x < m.w; x++) if (!onPath.has(`${x},${y}`)) expect(isRed(answer.at(...centre({ x, y })))).toBe(false);
    const text = squash((await readPdf(answerBytes))[0]!.text);
    expect(text).toContain("答案版（红色为参考路径）");
    expect(text).not.toContain("从起点出发");
  });

  it("square maze: a wall is printed between two cells exactly where the maze has one, the frame all round", async () => {
    const p = params({ layout: "single", topology: "square", algorithm: "dfs", shape: "square", count: 1, decorate: false, seed: 3 });
    const m = planMazePage(p, 0).mazes[0]!;
    if (m.topology !== "square") throw new Error("expected a square maze");
    const g = Math.min(475 / m.w, 552 / m.h);
    const left = 60 + (475 - g * m.w) / 2;
    const bottom = 120 + (552 - g * m.h) / 2;
    const raster = await renderFirstPage(await mazeGenerator.generatePdf(p));
    const dark = ([x, y]: readonly [number, number]) => {
      const [r, gg, b] = raster.at(Math.round(x), Math.round(y));
      return r < 90 && gg < 90 && b < 90;
    };
    const ends = (x: number, y: number) => [m.start, m.end].some((c) => c.x === x && c.y === y);
    let walls = 0;
    let open = 0;
    for (let y = 0; y < m.h; y++) {
      for (let x = 0; x < m.w; x++) {
        const cy = bottom + (m.h - y - 0.5) * g;
        const cx = left + (x + 0.5) * g;
        if (x + 1 < m.w && !ends(x, y) && !ends(x + 1, y)) {
          const shut = m.walls[y]![x]!.E || m.walls[y]![x + 1]!.W;
          expect(dark([left + (x + 1) * g, cy]), `east of ${x},${y}`).toBe(shut);
          if (shut) walls++;
          else open++;
        }
        if (y + 1 < m.h && !ends(x, y) && !ends(x, y + 1)) {
          const shut = m.walls[y]![x]!.S || m.walls[y + 1]![x]!.N;
          expect(dark([cx, bottom + (m.h - y - 1) * g]), `south of ${x},${y}`).toBe(shut);
        }
        if (x === 0 && m.walls[y]![0]!.W) expect(dark([left, cy]), `frame left of row ${y}`).toBe(true);
      }
    }
    expect(walls).toBeGreaterThan(5);
    expect(open).toBeGreaterThan(5);
  });

  it.each([
    ["the default first page (square, ring, hexagon, ring)", {}],
    ["one hexagonal maze", { layout: "single", topology: "hex" }],
    ["one ring maze", { layout: "single", topology: "polar" }],
    ["two mazes of mixed grids", { layout: "duo", seed: 4 }],
  ])("%s: the red path is drawn in the answer version along every maze's path, nowhere in the puzzle version", async (_name, patch) => {
    const p = params({ count: 1, decorate: false, ...patch });
    const plan = planMazePage(p, 0);
    const answer = await renderFirstPage(await mazeGenerator.generatePdf({ ...p, withSolution: true }));
    const plain = await renderFirstPage(await mazeGenerator.generatePdf(p));
    const isRed = ([r, g, b]: [number, number, number]) => r > 180 && g < 90 && b < 90;
    const redNear = (raster: typeof plain, [x, y]: readonly [number, number]) =>
      [-1, 0, 1].some((dx) => [-1, 0, 1].some((dy) => isRed(raster.at(x + dx, y + dy))));
    plan.mazes.forEach((m, k) => {
      const centres = pathCentres(m, plan.boxes[k]!);
      expect(centres.length).toBeGreaterThan(3);
      // midpoints between the inner cells of the path: no picture lies over them
      for (let i = 1; i + 2 < centres.length; i++) {
        const a = centres[i]!;
        const b = centres[i + 1]!;
        const mid = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2] as const;
        expect(redNear(answer, mid), `${m.topology} maze ${k + 1}, step ${i}`).toBe(true);
      }
    });
    if (Object.keys(patch).length === 0) expect(plan.mazes.map((m) => m.topology)).toEqual(["square", "polar", "hex", "polar"]);
    let red = 0;
    for (let x = 0; x < plain.width; x++) for (let y = 0; y < plain.height; y++) if (isRed(plain.at(x, y))) red++;
    expect(red).toBe(0);
  });

  it.each([
    ["easy", "single"],
    ["medium", "four"],
    ["hard", "four"],
    ["hard", "duo"],
  ])("%s ring mazes, %s layout: the start and end markers stay inside their cells, clear of the walls", async (difficulty, layout) => {
    let markers = 0;
    for (const seed of [1, 2, 3, 5, 8]) {
      const p = params({ difficulty, layout, topology: "polar", count: 1, seed, decorate: false });
      const plan = planMazePage(p, 0);
      const circles: { x: number; y: number; r: number }[] = [];
      const orig = PDFPage.prototype.drawCircle;
      const spy = vi.spyOn(PDFPage.prototype, "drawCircle").mockImplementation(function (this: PDFPage, o) {
        circles.push({ x: o?.x ?? 0, y: o?.y ?? 0, r: (o?.size as number) + ((o?.borderWidth as number | undefined) ?? 0) / 2 });
        return orig.call(this, o);
      });
      try {
        await mazeGenerator.generatePdf(p);
      } finally {
        spy.mockRestore();
      }
      plan.mazes.forEach((m, k) => {
        if (m.topology !== "polar") return;
        const box = plan.boxes[k]!;
        const cx = box.x + box.w / 2;
        const cy = box.y + box.h / 2;
        const rw = (Math.min(box.w, box.h) / 2 - 4) / m.rings;
        const halfWall = Math.max(0.7, 0.075 * rw) / 2;
        for (const cell of [m.start, m.end]) {
          const n = m.ringCounts[cell.ring]!;
          const mid = ((cell.sector + 0.5) / n) * 2 * Math.PI - Math.PI / 2;
          const at = [cx + (cell.ring + 0.5) * rw * Math.cos(mid), cy - (cell.ring + 0.5) * rw * Math.sin(mid)];
          const c = circles.find((q) => Math.hypot(q.x - at[0]!, q.y - at[1]!) < 1e-6)!;
          expect(c, `seed ${seed} maze ${k + 1}`).toBeDefined();
          markers++;
          // every point of the marker's rim lies in its ring and between its two spokes, off the wall lines
          for (let i = 0; i < 48; i++) {
            const a = (i / 48) * 2 * Math.PI;
            const x = c.x + c.r * Math.cos(a) - cx;
            const y = -(c.y + c.r * Math.sin(a) - cy);
            const rho = Math.hypot(x, y);
            expect(rho, `seed ${seed} maze ${k + 1} ring ${cell.ring}`).toBeGreaterThanOrEqual(cell.ring * rw + halfWall - 1e-6);
            expect(rho).toBeLessThanOrEqual((cell.ring + 1) * rw - halfWall + 1e-6);
            for (const [side, sign] of [[cell.sector, 1], [cell.sector + 1, -1]] as const) {
              const t = (side / n) * 2 * Math.PI - Math.PI / 2;
              // distance from the spoke's line, positive on the cell's side
              const d = sign * (y * Math.cos(t) - x * Math.sin(t));
              expect(d, `seed ${seed} maze ${k + 1} ring ${cell.ring} spoke`).toBeGreaterThanOrEqual(halfWall - 1e-6);
            }
          }
        }
      });
    }
    expect(markers).toBeGreaterThan(0);
  });

  it("builds the English fallback without the CJK font", async () => {
    provideCjkFontBytes(null);
    const pages = await generate(params({ count: 5 }), { author: "Ann" });
    expect(pages.length).toBe(5);
    expect(pages[0]!.text).toContain("4 Mazes Challenge");
    expect(squash(pages[0]!.text)).toContain("Easy4mazesPage1/5");
    expect(pages[1]!.text).toContain("2 Mazes Challenge");
    expect(pages[4]!.text).toContain("Maze");
    expect(pages[4]!.text).toContain("Page 5 / 5");
    // the start and end cells wear the theme's tints, so the caption names no colours
    expect(pages[4]!.text).toContain("Find the way from start to finish!");
    expect(pages.some((p) => /green|red/i.test(p.text))).toBe(false);
    expect(pages[4]!.text).toContain("Made by Ann");
    expect(pages.some((p) => /[\u4e00-\u9fff]/.test(p.text))).toBe(false);
  });

  it("same params and seed give the same text; the picture fetch failing leaves the sheet intact", async () => {
    const a = await generate(params({ seed: 21 }));
    const b = await generate(params({ seed: 21 }));
    expect(b.map((p) => p.text)).toEqual(a.map((p) => p.text));
    imageCache.clear();
    setImageFetch(async () => new Response(null, { status: 404 }));
    try {
      const c = await generate(params({ seed: 21, layout: "single", topology: "square", count: 1 }));
      expect(squash(c[0]!.text)).toContain("起");
      expect(squash(c[0]!.text)).toContain("终");
    } finally {
      setImageFetch(async (input) => {
        fetched.push(String(input));
        return new Response(png as BodyInit, { status: 200 });
      });
    }
  });
});

describe("panel hints", () => {
  it.each([
    [{ topology: "hex", algorithm: "prim" }, "六边形 / 圆形拓扑下固定 DFS"],
    [{ topology: "polar", algorithm: "mixed" }, "六边形 / 圆形拓扑下固定 DFS"],
    [{ topology: "mixed", algorithm: "mixed" }, "4 种算法随机切"],
    [{ topology: "square", algorithm: "kruskal" }, "房间感强"],
    [{}, "蜿蜒长路径"],
  ])("%j → %s", (p, hint) => {
    expect(mazeAlgorithmHint(p)).toBe(hint);
  });
});

describe("start and goal pictures read back from the PDF", () => {
  it("are at least 14 pt on every level, layout, grid and shape, drawn under the walls, and never on each other", async () => {
    const { pageOperators, drawnImages } = await import("../cognition/sheetReadBack");
    const smallest: Record<string, number> = {};
    const overlaps: string[] = [];
    let mazes = 0;
    for (const difficulty of ["easy", "medium", "hard"]) {
      for (const layout of ["single", "duo", "quad"]) {
        for (const topology of ["square", "hex", "polar"]) {
          for (const shape of ["random", "star", "heart", "cross"]) {
            if (topology !== "square" && shape !== "random") continue;
            const p = params({ difficulty, layout, topology, shape, count: 4, seed: 11 + mazes, decorate: false });
            const ops = await pageOperators(await mazeGenerator.generatePdf(p));
            for (let page = 0; page < 4; page++) {
              const plan = planMazePage(p, page);
              const images = drawnImages(ops[page]!);
              plan.mazes.forEach((m, k) => {
                const centres = pathCentres(m, plan.boxes[k]!);
                const ends = [centres[0]!, centres[centres.length - 1]!].map(([x, y]) => {
                  // The picture over the cell's centre (moved off it only to keep clear of the other end's).
                  const bx = plan.boxes[k]!;
                  const inBox = (im: { x: number; y: number; width: number; height: number }) =>
                    im.x + im.width / 2 > bx.x && im.x + im.width / 2 < bx.x + bx.w && im.y + im.height / 2 > bx.y && im.y + im.height / 2 < bx.y + bx.h;
                  const hit = images.find((im) => inBox(im) && x > im.x + 2 && x < im.x + im.width - 2 && y > im.y + 2 && y < im.y + im.height - 2);
                  expect(hit, `${difficulty} ${layout} ${topology} ${shape} page ${page} maze ${k}`).toBeDefined();
                  return hit!;
                });
                const key = `${difficulty} ${layout} ${m.topology}`;
                for (const im of ends) {
                  expect(im.width, key).toBeGreaterThanOrEqual(14);
                  smallest[key] = Math.min(smallest[key] ?? Infinity, im.width);
                }
                // The maze's walls come after both pictures in the content stream: a picture never hides a wall.
                const [startDo, endDo] = ends.map((im) => ops[page]!.indexOf(`1 0 0 1 ${im.x} ${im.y} cm`));
                expect(Math.min(startDo!, endDo!)).toBeGreaterThanOrEqual(0);
                expect(ops[page]!.slice(Math.min(startDo!, endDo!), Math.max(startDo!, endDo!)), key).not.toContain("0 0 0 RG");
                expect(ops[page]!.indexOf("0 0 0 RG", Math.max(startDo!, endDo!)), key).toBeGreaterThan(0);
                const [a, b] = ends;
                const apart = Math.max(Math.abs(a!.x - b!.x), Math.abs(a!.y - b!.y));
                if (apart < (a!.width + b!.width) / 2 - 0.01) overlaps.push(`${key} ${shape} page ${page} maze ${k}: ${apart.toFixed(1)} ${a!.width.toFixed(1)}`);
                mazes++;
              });
            }
          }
        }
      }
    }
    expect(overlaps).toEqual([]);
    expect(mazes).toBeGreaterThan(150);
    expect(Object.keys(smallest).length).toBe(27);
  });
});
