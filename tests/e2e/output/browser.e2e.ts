// The drawer's outputs in a plain browser: downloads, images 200 ms apart, printing inside the
// page without leftovers. Runs the built page against the local service.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Locator, Page } from "playwright-core";
import { repoRoot } from "../lib/paths";
import {
  launchBrowser,
  openTab,
  pageErrors,
  serveDist,
  signIn,
  startService,
  type Service,
  type StaticSite,
  type Tab,
} from "../shell/support";

const artifactsDir = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "output");

async function screenshot(page: Page, name: string) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  await page.screenshot({ path: path.join(artifactsDir, name) });
}

let service: Service;
let site: StaticSite;
let browser: Browser;
let tab: Tab;

// Records object URLs and print calls; printing ends only when the test says so.
function instrument() {
  const w = window as unknown as Record<string, unknown>;
  const live = new Set<string>();
  const made: string[] = [];
  const create = URL.createObjectURL.bind(URL);
  const revoke = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (obj: Blob | MediaSource) => {
    const url = create(obj);
    live.add(url);
    made.push(url);
    return url;
  };
  URL.revokeObjectURL = (url: string) => {
    live.delete(url);
    revoke(url);
  };
  const prints: { images: number; complete: number }[] = [];
  window.print = () => {
    const zone = document.getElementById("qz-print-zone");
    const imgs = zone ? [...zone.querySelectorAll("img")] : [];
    prints.push({ images: imgs.length, complete: imgs.filter((i) => i.complete && i.naturalWidth > 0).length });
  };
  const toasts: string[] = [];
  new MutationObserver((records) => {
    for (const r of records)
      for (const n of r.addedNodes)
        if (n instanceof HTMLElement && n.dataset.drawerToast) toasts.push(n.textContent ?? "");
  }).observe(document, { childList: true, subtree: true });
  w.__outputProbe = { live, made, prints, toasts };
}

const drawer = (page: Page) => page.locator('aside[role="dialog"]');

async function previewPicture(page: Page): Promise<string> {
  const box = drawer(page);
  await box.getByText("刷新中…").waitFor({ state: "detached", timeout: 30_000 });
  return box.locator("canvas").evaluate((c: HTMLCanvasElement) => c.toDataURL());
}

async function setRange(input: Locator, value: number) {
  await input.evaluate((el: HTMLInputElement, v) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    setter.call(el, String(v));
    el.dispatchEvent(new Event("input", { bubbles: true }));
    el.dispatchEvent(new Event("change", { bubbles: true }));
  }, value);
}

async function openArithmetic(page: Page) {
  await page.getByTestId("template-card").filter({ hasText: "口算练习" }).first().click();
  await drawer(page).getByText("参数化生成 · 无限题库").waitFor();
  await drawer(page).locator("canvas").waitFor();
}

beforeAll(async () => {
  service = await startService();
  site = await serveDist();
  browser = await launchBrowser();
  tab = await openTab(browser, service);
  await tab.context.addInitScript(instrument);
  await signIn(tab, site, service, "output-e2e@example.com");
});

afterAll(async () => {
  await tab?.context.close();
  await browser?.close();
  await site?.close();
  await service?.stop();
});

describe("the drawer in a plain browser", () => {
  test("opens from the home page and the preview follows the params", async () => {
    const { page } = tab;
    await openArithmetic(page);
    const before = await previewPicture(page);
    await drawer(page).getByRole("button", { name: /困难|挑战|进阶/ }).first().click();
    await expect.poll(() => previewPicture(page), { timeout: 30_000 }).not.toBe(before);
    await screenshot(page, "drawer.png");
    await drawer(page).locator("canvas").scrollIntoViewIfNeeded();
    await screenshot(page, "drawer-preview.png");
    expect(await drawer(page).getByText("打印机：").count()).toBe(0);
  });

  test("export downloads the PDF and reports one history entry", async () => {
    const { page } = tab;
    const creates = () => tab.calls.filter((c) => c === "/api/v1/mirelo/history/create").length;
    const start = creates();
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      drawer(page).getByRole("button", { name: "导出 PDF", exact: true }).click(),
    ]);
    expect(download.suggestedFilename()).toMatch(/^口算练习-\d{4}-\d{2}-\d{2}\.pdf$/);
    const file = await download.path();
    expect(fs.readFileSync(file).subarray(0, 5).toString()).toBe("%PDF-");
    await expect.poll(creates).toBe(start + 1);
  });

  test("three pages as images start three downloads 200 ms apart", async () => {
    const { page } = tab;
    await setRange(drawer(page).locator('input[type="range"]').last(), 3);
    await drawer(page).getByText("第 1 / 3 页").waitFor();
    const seen: string[] = [];
    const onDownload = (d: { suggestedFilename(): string }) => seen.push(d.suggestedFilename());
    page.on("download", onDownload);
    // The spacing is the page's: timed where it starts each download. Timed here, as the browser
    // reports them, a loaded machine delivers them bunched.
    await page.evaluate(() => {
      const started: { name: string; at: number }[] = [];
      (window as unknown as { __downloadsStarted: typeof started }).__downloadsStarted = started;
      const click = HTMLAnchorElement.prototype.click;
      HTMLAnchorElement.prototype.click = function (this: HTMLAnchorElement) {
        if (this.download) started.push({ name: this.download, at: performance.now() });
        click.call(this);
      };
    });
    await drawer(page).getByRole("button", { name: "切换导出格式" }).click();
    await drawer(page).getByRole("menuitem", { name: /导出图片/ }).click();
    await expect.poll(() => seen.length, { timeout: 60_000 }).toBe(3);
    page.off("download", onDownload);
    const base = /^(口算练习-\d{4}-\d{2}-\d{2})-1\.png$/.exec(seen[0])?.[1];
    expect(base).toBeTruthy();
    expect(seen).toEqual([`${base}-1.png`, `${base}-2.png`, `${base}-3.png`]);
    const started = await page.evaluate(() => (window as unknown as { __downloadsStarted: { name: string; at: number }[] }).__downloadsStarted);
    expect(started.map((s) => s.name)).toEqual(seen);
    // A 200 ms wait before each next one; the upper bound only catches a wait far longer than that.
    for (const gap of [started[1].at - started[0].at, started[2].at - started[1].at]) {
      expect(gap).toBeGreaterThanOrEqual(199);
      expect(gap).toBeLessThan(5000);
    }
    expect(await page.evaluate(() => localStorage.getItem("mirelo.export.preferred_format"))).toBe("image");
    await drawer(page).getByRole("button", { name: "导出图片", exact: true }).waitFor();
  });

  test("printing inside the page prints three A4 pages and leaves no zone or URL behind", async () => {
    const { page } = tab;
    await drawer(page).getByRole("button", { name: "立即打印", exact: true }).click();
    const probe = () => page.evaluate(() => (window as unknown as { __outputProbe: { prints: unknown[] } }).__outputProbe.prints);
    await expect.poll(async () => (await probe()).length, { timeout: 60_000 }).toBe(1);
    expect(await probe()).toEqual([{ images: 3, complete: 3 }]);
    // While the zone is up, the print layout is exactly the three page images.
    await page.emulateMedia({ media: "print" });
    const pdf = await page.pdf({ preferCSSPageSize: true });
    await page.emulateMedia({ media: "screen" });
    fs.mkdirSync(artifactsDir, { recursive: true });
    fs.writeFileSync(path.join(artifactsDir, "print-zone.pdf"), pdf);
    const pageCount = (pdf.toString("latin1").match(/\/Type\s*\/Page[^s]/g) ?? []).length;
    expect(pageCount).toBe(3);
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    const toasts = () => page.evaluate(() => (window as unknown as { __outputProbe: { toasts: string[] } }).__outputProbe.toasts);
    await expect.poll(toasts).toContain("已发送到打印机");
    expect(await page.locator("#qz-print-zone").count()).toBe(0);
    // The earlier downloads revoke their URLs after a second; wait that out, then nothing is left.
    await page.waitForTimeout(1200);
    const live = await page.evaluate(() => [...(window as unknown as { __outputProbe: { live: Set<string> } }).__outputProbe.live]);
    expect(live).toEqual([]);
    expect(await page.locator("#qz-print-style").count()).toBe(1);
    expect(pageErrors(tab)).toEqual([]);
  });
});
