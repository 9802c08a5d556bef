import { describe, expect, it, vi } from "vitest";
import { useSheetTestHost } from "../../framework/sheetTestHost";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { getGenerator } from "../../sheets/registry";
import { distinctPoolWindow, drawingOf } from "./pictureDrawings";
import {
  buildWhoHidItPage,
  HOLDER_SIZE,
  ITEM_SIZE,
  normalizeWhoHidItParams,
  whoHidItCells,
  whoHidItDefaults,
  whoHidItGenerator,
  whoHidItHolders,
  whoHidItLimit,
  whoHidItSlots,
  whoHidItTopics,
  type WhoHidItParams,
} from "./whoHidIt";
import { drawnImages, filledCircles, imageRefs, pageOperators } from "./sheetReadBack";

vi.setConfig({ testTimeout: 120_000, hookTimeout: 120_000 });

useSheetTestHost();

const params = (patch: Partial<WhoHidItParams> = {}): WhoHidItParams => ({ ...whoHidItDefaults, ...patch });

describe("who-hid-it content", () => {
  it("over many seeds: one hider holds the target, no holder looks like the target or an item, decoys differ", () => {
    for (let seed = 1; seed <= 200; seed++) {
      for (const topic of ["random", ...whoHidItTopics.map((t) => t.key)]) {
        const c = buildWhoHidItPage(params({ seed, topic, count: 10 }), seed % 3);
        if (topic !== "random") expect(c.theme.key).toBe(topic);
        expect(c.puzzles).toHaveLength(4);
        for (const z of c.puzzles) {
          expect(z.holders).toHaveLength(3);
          expect(new Set(z.holders).size).toBe(3);
          for (const h of z.holders) expect(whoHidItHolders).toContain(h);
          expect(z.items).toHaveLength(3);
          expect(z.items[z.hiderIdx]).toBe(z.target);
          expect(z.items.filter((k) => drawingOf(k) === drawingOf(z.target))).toHaveLength(1);
          expect(new Set(z.items.map(drawingOf)).size).toBe(3);
          for (const k of z.items) expect(c.theme.targetPool).toContain(k);
          const shown = new Set(z.items.map(drawingOf));
          for (const h of z.holders) expect(shown.has(drawingOf(h)), `${topic} seed ${seed}: ${h}`).toBe(false);
        }
      }
    }
  });

  it("a named topic runs through its shuffled pool four targets a page", () => {
    const topic = "chinese-zodiac";
    const pool = whoHidItTopics.find((t) => t.key === topic)!.targetPool;
    for (let page = 0; page < 3; page++) {
      const c = buildWhoHidItPage(params({ topic, seed: 7, count: 3 }), page);
      expect(c.puzzles.map((z) => z.target)).toEqual(distinctPoolWindow(pool, 4, 7 * 7919, page));
    }
  });

  it("enough of each item shows: its top part stands above the cover and the holder, inside the cell", () => {
    for (const cell of whoHidItCells()) {
      for (const s of whoHidItSlots(cell)) {
        const itemTop = s.itemY + ITEM_SIZE;
        const coverTop = s.cover.y + s.cover.height;
        const holderTop = s.middle + HOLDER_SIZE / 2;
        expect(itemTop - Math.max(coverTop, holderTop)).toBeGreaterThanOrEqual(0.55 * ITEM_SIZE);
        expect(s.cover.y).toBeLessThanOrEqual(s.itemY);
        // Clear of the question line (baseline 22 pt under the cell top, 22 pt picture).
        expect(itemTop).toBeLessThan(cell.top - 22 - 0.3 * 22);
        expect(s.circle.y - 9).toBeGreaterThan(cell.top - 269);
      }
    }
  });

  it("page limit, page count and clamping", () => {
    expect(whoHidItLimit("random")).toBe(10);
    expect(whoHidItLimit("festivals")).toBe(3);
    expect(whoHidItGenerator.getPageCount(params({ topic: "festivals", count: 9 }))).toBe(3);
    expect(normalizeWhoHidItParams(params({ topic: "pets", count: 0, seed: 4.5 } as Partial<WhoHidItParams>))).toMatchObject({ topic: "random", count: 1, seed: 4 });
  });
});

describe("who-hid-it sheet", () => {
  it("the question shows the target; the answer disc lies under the holder in front of it", async () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    const p = params({ seed: 12, withAnswer: true, topic: "wild-animals" });
    const bytes = await whoHidItGenerator.generatePdf(p);
    const pages = await readPdf(bytes);
    const ops = await pageOperators(bytes);
    expect(pages).toHaveLength(2);
    for (let i = 0; i < 2; i++) {
      const c = buildWhoHidItPage(p, i);
      expect(pages[i]!.text).toContain("谁藏起来了·野生动物");
      expect(pages[i]!.text).toContain("答案版（正确小动物下方圆圈已涂实）");
      const refs = await imageRefs(bytes, i);
      const imgs = drawnImages(ops[i]!);
      const discs = filledCircles(ops[i]!, "0.18 0.62 0.36");
      expect(discs).toHaveLength(4);
      whoHidItCells().forEach((cell, o) => {
        const z = c.puzzles[o]!;
        const slots = whoHidItSlots(cell);
        const hider = slots[z.hiderIdx]!;
        expect(discs.some((d) => Math.abs(d.cx - hider.circle.x) < 0.01 && Math.abs(d.cy - hider.circle.y) < 0.01)).toBe(true);
        const item = imgs.find((im) => Math.abs(im.x - hider.itemX) < 0.01 && Math.abs(im.y - hider.itemY) < 0.01)!;
        const question = imgs.find((im) => im.width === 22 && im.y > cell.top - 40 && im.y < cell.top && im.x > cell.left && im.x < cell.left + 246.5)!;
        expect(refs.get(item.name)).toBe(refs.get(question.name));
      });
    }
    const plain = await pageOperators(await whoHidItGenerator.generatePdf({ ...p, withAnswer: false }));
    expect(filledCircles(plain[0]!, "0.18 0.62 0.36")).toHaveLength(0);
    log.mockRestore();
  });

  it("logs its preload; is registered; the English fallback builds", async () => {
    expect(getGenerator("who-hid-it")).toBe(whoHidItGenerator);
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    provideCjkFontBytes(null);
    const [page] = await readPdf(await whoHidItGenerator.generatePdf(params({ count: 1 })));
    expect(log.mock.calls.some((c) => /^\[who-hid-it\] preload_slugs count=\d+$/.test(String(c[0])))).toBe(true);
    const text = page!.text.replace(/\s+/g, " ");
    for (const t of ["Who Hid It?", "Find the hidden item, circle the right animal", "Who hid", "Page 1 / 1", "Circle the animal that hid the item.", "Mirelo · Notes for childhood"]) expect(text).toContain(t);
    expect(page!.text).not.toMatch(/[\u4e00-\u9fff]/);
    log.mockRestore();
  });
});
