// Outline drawings rendered the way pattern colouring renders them in the page (headless Chromium):
// by the shared rasteriser, so a hostile SVG neither runs nor fetches, and the pack's drawings come
// out with an inside to tint.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openChromium, type ChromiumRun } from "../lib/chromium";
import { repoRoot } from "../lib/paths";

let outDir: string;
let web: ChromiumRun;
let page: Page;
const requests: string[] = [];
const errors: string[] = [];

interface Rendered {
  width: number;
  height: number;
  ink: number;
  tint: number;
  svgInDocument: number;
}

const packOutlines = path.join(repoRoot, "build/content/mirelo/flashcard-outline");

beforeAll(async () => {
  outDir = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-crafts-e2e-"));
  await build({
    configFile: false,
    root: path.join(repoRoot, "tests/e2e/crafts/page"),
    base: "/",
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 8000 },
  });
  fs.mkdirSync(path.join(outDir, "outline"));
  for (const file of ["fruits/apple.svg", "_extras-shared/tulip.svg", "under-the-sea/crab.svg"]) {
    fs.copyFileSync(path.join(packOutlines, file), path.join(outDir, "outline", path.basename(file)));
  }
  web = await openChromium({ root: outDir });
  page = await web.context.newPage();
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(web.url + "/");
  await page.waitForFunction(() => "__crafts" in window);
  // the rasteriser's module is fetched once, before the drawings are counted
  expect(await page.evaluate(() => (window as unknown as { __crafts: { ready: () => Promise<boolean> } }).__crafts.ready())).toBe(true);
});

afterAll(async () => {
  await web?.close();
  if (outDir) fs.rmSync(outDir, { recursive: true, force: true });
});

const render = (svg: string) => page.evaluate((text) => (window as unknown as { __crafts: { render: (t: string) => Promise<Rendered | null> } }).__crafts.render(text), svg);

describe("outline SVGs in the page", () => {
  test("a drawing with a script and external pictures renders, runs nothing and fetches nothing", async () => {
    const hostile =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="72" height="72" viewBox="0 0 72 72">' +
      '<script>window.__ran = true; fetch("/ran-script")</script>' +
      '<image href="/external-picture.png" x="0" y="0" width="72" height="72"/>' +
      '<image xlink:href="/external-picture-2.png" x="0" y="0" width="72" height="72"/>' +
      '<style>@import url("/external-style.css");</style>' +
      '<circle cx="36" cy="36" r="28" fill="none" stroke="#000" stroke-width="3" onload="fetch(\'/ran-onload\')"/></svg>';
    const before = requests.length;
    const out = await render(hostile);
    await page.waitForTimeout(300);
    expect(out).not.toBeNull();
    expect(out!.width).toBe(256);
    expect(out!.ink).toBeGreaterThan(0.02);
    expect(out!.tint).toBeGreaterThan(0.3); // the circle's inside
    expect(out!.svgInDocument).toBe(0);
    expect(requests.slice(before).filter((u) => !u.startsWith("blob:"))).toEqual([]);
    expect(await page.evaluate(() => (window as unknown as { __ran?: boolean }).__ran)).toBeUndefined();
    expect(errors).toEqual([]);
  });

  test("the pack's outline drawings render with an inside to tint", async () => {
    for (const name of ["apple", "tulip", "crab"]) {
      const out = await page.evaluate(
        (url) => (window as unknown as { __crafts: { renderUrl: (u: string) => Promise<Rendered | null> } }).__crafts.renderUrl(url),
        `/outline/${name}.svg`,
      );
      expect(out, name).not.toBeNull();
      expect(out!.ink, name).toBeGreaterThan(0.01);
      // the pack closes its outlines: the inside is tinted
      expect(out!.tint, name).toBeGreaterThan(0.05);
    }
  });
});
