// The framework's browser-side pieces in headless Chromium: the preview, PDF to PNG,
// background removal and the picture cache. Builds a small harness page with Vite.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openChromium, type ChromiumRun } from "../lib/chromium";
import { repoRoot } from "../lib/paths";

const artifacts = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "framework");

const fontCandidates = [
  process.env.MIRELO_CJK_FONT,
  "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf",
  "/usr/share/fonts/truetype/lxgw/LXGWWenKaiMono-Regular.ttf",
].filter((p): p is string => !!p);

let outDir: string;
let web: ChromiumRun;
let page: Page;
const requests: string[] = [];
const errors: string[] = [];

type Api = Record<string, (...args: never[]) => unknown>;
const call = <T>(name: string, ...args: unknown[]) =>
  page.evaluate(([n, a]) => ((window as unknown as { __fw: Api }).__fw[n as string] as (...x: unknown[]) => T)(...(a as unknown[])), [name, args] as const) as Promise<T>;

beforeAll(async () => {
  outDir = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-fw-e2e-"));
  await build({
    configFile: false,
    root: path.join(repoRoot, "tests/e2e/framework/page"),
    base: "/",
    logLevel: "warn",
    plugins: [react()],
    build: { outDir, emptyOutDir: true, chunkSizeWarningLimit: 8000 },
  });
  const font = fontCandidates.find((p) => fs.existsSync(p));
  if (!font) throw new Error("fonts-lxgw-wenkai is not installed");
  fs.mkdirSync(path.join(outDir, "fonts"));
  fs.copyFileSync(font, path.join(outDir, "fonts/cjk.ttf"));
  web = await openChromium({ root: outDir });
  page = await web.context.newPage();
  page.on("request", (r) => requests.push(r.url()));
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(web.url + "/");
  await page.waitForFunction(() => "__fw" in window);
});

afterAll(async () => {
  await web?.close();
  if (outDir) fs.rmSync(outDir, { recursive: true, force: true });
});

async function settled() {
  await page.getByText("刷新中…").waitFor({ state: "detached", timeout: 60_000 });
}

describe("PdfPreview", () => {
  test("shows a page of the arithmetic sheet", async () => {
    await settled();
    const shot = await call<{ width: number; height: number; ink: number }>("canvasInk");
    expect(shot.width).toBeGreaterThan(200);
    expect(shot.height / shot.width).toBeCloseTo(842 / 595, 1);
    expect(shot.ink).toBeGreaterThan(500);
    fs.mkdirSync(artifacts, { recursive: true });
    await page.locator('[data-testid="pdf-preview"]').screenshot({ path: path.join(artifacts, "preview.png") });
    expect(await call<string[]>("builds")).toHaveLength(1);
    // the worker and the font come from the page's own origin
    expect(requests.some((u) => u.startsWith(web.url) && /\/assets\/pdf\.worker[^/]*\.mjs$/.test(u))).toBe(true);
    expect(requests.some((u) => u === `${web.url}/fonts/cjk.ttf`)).toBe(true);
    expect(errors).toEqual([]);
  });

  test("updates once after two quick param changes", async () => {
    await settled();
    const before = await call<{ url: string }>("canvasInk");
    await page.evaluate(() => {
      const fw = (window as unknown as { __fw: { setParams(p: object): void } }).__fw;
      fw.setParams({ perPage: 12 });
      setTimeout(() => fw.setParams({ perPage: 30, childName: "小明" }), 100);
    });
    // The last change's page is drawn last: a build of the first change would come before it.
    await page.waitForFunction(
      (shown) =>
        (window as unknown as { __fw: { builds(): string[] } }).__fw.builds().some((b) => JSON.parse(b).perPage === 30) &&
        document.querySelector("canvas")!.toDataURL() !== shown &&
        !document.body.textContent!.includes("刷新中…"),
      before.url,
      { timeout: 60_000, polling: 200 },
    );
    const builds = await call<string[]>("builds");
    expect(builds).toHaveLength(2);
    expect(JSON.parse(builds[1]!)).toMatchObject({ perPage: 30, childName: "小明" });
    const after = await call<{ url: string; ink: number }>("canvasInk");
    expect(after.url).not.toBe(before.url);
  });

  test("shows the last page for a page number past the end, and page 1 for 0", async () => {
    const shotOf = async (n: number) => {
      const before = (await call<string[]>("builds")).length;
      await call("setPage", n);
      await page.waitForFunction((b) => (window as unknown as { __fw: { builds(): string[] } }).__fw.builds().length > b, before, { timeout: 30_000 });
      await settled();
      return (await call<{ url: string }>("canvasInk")).url;
    };
    const second = await shotOf(2);
    const past = await shotOf(99);
    const first = await shotOf(1);
    const zero = await shotOf(0);
    expect(past).toBe(second);
    expect(zero).toBe(first);
    expect(first).not.toBe(second);
  });
});

describe("pdfToImages", () => {
  test("turns a two-page sheet into two A4 PNGs at scale 3, reporting progress", async () => {
    const r = await call<{ sizes: [number, number, boolean][]; progress: [number, number][]; untouched: boolean }>("pdfToImages");
    expect(r.sizes).toEqual([
      [1785, 2526, true],
      [1785, 2526, true],
    ]);
    expect(r.progress).toEqual([
      [1, 2],
      [2, 2],
    ]);
    expect(r.untouched).toBe(true);
  });
});

describe("pictures", () => {
  test("removeWhiteBackground clears a 1 × 1 white picture", async () => {
    const px = await call<number[]>("whiteOneByOne");
    expect(px[3]).toBe(0);
  });

  test("removeWhiteBackground keeps white enclosed by colour", async () => {
    const r = await call<Record<string, number>>("flag");
    expect(r).toMatchObject({ corner: 0, edge: 0, ring: 255, centre: 255 });
    expect(r.centreRed).toBeGreaterThan(235);
  });

  test("a picture that answers 404 is asked for once per document", async () => {
    const url = `${web.url}/mirelo/flashcard/fruits/not-there.png`;
    const before = requests.filter((u) => u === url).length;
    expect(await call<unknown[]>("fetchTwice", url)).toEqual([null, null, null]);
    expect(requests.filter((u) => u === url).length - before).toBe(2);
  });
});
