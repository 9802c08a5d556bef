// The topic, history and favourites pages in headless Chromium against a real local service,
// and the update dialog's answers to a bad update check.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import type { Browser, Download, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchBrowser, openTab, pageErrors, screenshot, serveDist, signIn, startService, type Service, type StaticSite, type Tab } from "../shell/support";

const slug = "e2e-three";
const topicTitle = "三项专题";

let service: Service;
let site: StaticSite;
let browser: Browser;
let tab: Tab;
const tabs: Tab[] = [];

// The service offers no way to publish a topic; the test writes one beside the seeded ones.
function addTopic(svc: Service): void {
  const db = path.join(svc.home.root, "service", "localservice.sqlite3");
  const q = (s: string) => `'${s.replace(/'/g, "''")}'`;
  const items: [string, string, string][] = [
    ["arithmetic", '{"pages":1,"seed":11}', "第一张口算"],
    ["lantern-riddle", "", "猜灯谜"],
    ["arithmetic", '{"pages":2,"seed":22,"count":30}', "第二套口算"],
  ];
  const sql = [
    "BEGIN;",
    `INSERT INTO topics(slug,title,subtitle,description,cover_emoji,theme_color,active,sort_order) VALUES(${q(slug)},${q(topicTitle)},'两套口算一张谜语','第一行\n第二行','🧮','#10B981',0,99);`,
    ...items.map(
      ([code, params, caption], i) =>
        `INSERT INTO topic_items(topic_id,position,template_code,recommended_params,caption) SELECT id,${i},${q(code)},${q(params)},${q(caption)} FROM topics WHERE slug=${q(slug)};`,
    ),
    "COMMIT;",
  ].join("\n");
  execFileSync("sqlite3", [db], { input: sql });
}

async function savedDownload(d: Download): Promise<string> {
  const file = path.join(service.home.root, `${Date.now()}-${d.suggestedFilename()}`);
  await d.saveAs(file);
  return file;
}

function pdfPages(file: string): number {
  const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
  return Number(/Pages:\s+(\d+)/.exec(info)?.[1]);
}

function pageText(file: string, n: number): string {
  return execFileSync("pdftotext", ["-f", String(n), "-l", String(n), "-layout", file, "-"], { encoding: "utf8" });
}

async function download(page: Page, act: () => Promise<unknown>): Promise<Download> {
  const [d] = await Promise.all([page.waitForEvent("download", { timeout: 60_000 }), act()]);
  return d;
}

// An export writes its history entry after the file is handed over; a test that leaves the page
// next waits for that answer, or the navigation may cut the entry off.
async function recordedDownload(page: Page, act: () => Promise<unknown>): Promise<string> {
  const written = page.waitForResponse((r) => new URL(r.url()).pathname.endsWith("/history/create"), { timeout: 60_000 });
  const file = await savedDownload(await download(page, act));
  const answer = await written;
  expect(answer.status()).toBe(200);
  return file;
}

beforeAll(async () => {
  service = await startService();
  addTopic(service);
  site = await serveDist();
  browser = await launchBrowser();
  tab = await openTab(browser, service);
  tabs.push(tab);
  await signIn(tab, site, service, "pages@example.com");
});

afterAll(async () => {
  for (const t of tabs) expect(pageErrors(t)).toEqual([]);
  await browser?.close();
  await site?.close();
  await service?.stop();
});

describe("topic page", () => {
  test("three items, one unregistered: bulk export merges the other two in topic order with the footer (no host name) on every page", async () => {
    const { page } = tab;
    await page.goto(`${site.origin}/topic/${slug}`);
    await page.getByRole("heading", { name: topicTitle }).waitFor();
    const cards = page.getByTestId("topic-item-card");
    await expect.poll(() => cards.count()).toBe(3);
    await expect.poll(() => page.getByTestId("topic-selection").textContent()).toBe("已全选 · 共 3 页");
    expect(await page.getByTestId("topic-stats").textContent()).toBe("3 类模板 · 共 3 张可打印");
    expect(await cards.nth(1).textContent()).toContain("未实现");
    expect(await cards.nth(1).getAttribute("aria-disabled")).toBe("true");
    // previews start only near the visible area: the second row waits until it is scrolled to
    const rendered = (n: number) =>
      expect.poll(() => cards.nth(n).getByText("刷新中…").count(), { timeout: 60_000, interval: 250 }).toBe(0);
    await cards.nth(0).locator("canvas").waitFor();
    expect(await cards.nth(2).locator("canvas").count()).toBe(0);
    await rendered(0);
    await screenshot(page, "topic-page.png");
    await cards.nth(2).scrollIntoViewIfNeeded();
    await cards.nth(2).locator("canvas").waitFor();
    await rendered(2);
    await screenshot(page, "topic-page-scrolled.png");

    const bulk = await savedDownload(await download(page, () => page.getByRole("button", { name: "导出 (2) PDF" }).click()));
    expect(path.basename(bulk)).toMatch(/三项专题\.pdf$/);
    expect(pdfPages(bulk)).toBe(3);

    // each item alone, from its card, in the same form
    const one = await savedDownload(await download(page, () => cards.nth(0).getByRole("button", { name: "导出 PDF" }).click()));
    const two = await savedDownload(await download(page, () => cards.nth(2).getByRole("button", { name: "导出 PDF" }).click()));
    expect(path.basename(one)).toMatch(/三项专题_第一张口算\.pdf$/);
    expect(pdfPages(one)).toBe(1);
    expect(pdfPages(two)).toBe(2);
    const expected = [pageText(one, 1), pageText(two, 1), pageText(two, 2)];
    for (let n = 1; n <= 3; n++) {
      const text = pageText(bulk, n);
      expect(text).toBe(expected[n - 1]);
      // pdftotext spaces out CJK glyphs; compare without white space
      expect(text.replace(/\s+/gu, "")).toContain(`${topicTitle}·禾页专题`);
      // never a host name on paper
      expect(text).not.toMatch(/127\.0\.0\.1|localhost/);
    }
    expect(expected[0]).not.toBe(expected[1]);
  });

  test("unselecting an item changes the counts; an unknown topic shows the service's message", async () => {
    const { page } = tab;
    await page.getByTestId("topic-item-card").nth(0).click();
    expect(await page.getByTestId("topic-selection").textContent()).toBe("已选 1 项 · 共 2 页");
    await page.getByRole("button", { name: "切换导出格式" }).click();
    await page.getByRole("menuitem", { name: "图片 · 每页一张 PNG" }).click();
    await page.getByRole("button", { name: "导出 (1) 图片" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("mirelo.export.preferred_format"))).toBe("image");
    await page.evaluate(() => localStorage.setItem("mirelo.export.preferred_format", "pdf"));
    await page.goto(`${site.origin}/topic/no-such-topic`);
    await expect.poll(() => page.getByTestId("topic-error").textContent()).toBe("专题不存在或已下架");
  });
});

describe("history and favourites", () => {
  async function openArithmetic(page: Page) {
    await page.goto(`${site.origin}/category/learn`);
    const tile = page.getByTestId("category-tile").filter({ hasText: "口算练习" });
    await tile.waitFor();
    await screenshot(page, "category-page.png");
    await tile.click();
    await page.getByRole("dialog", { name: "口算练习" }).waitFor();
  }

  test("history replay regenerates the same pages", async () => {
    const { page } = tab;
    await openArithmetic(page);
    const first = await recordedDownload(page, () => page.getByRole("button", { name: "导出 PDF" }).first().click());
    await page.getByRole("button", { name: "关闭" }).first().click();

    await page.goto(`${site.origin}/history`);
    const rows = page.getByTestId("history-row");
    await expect.poll(() => rows.count()).toBe(1);
    expect(await page.getByTestId("history-group").first().textContent()).toContain("今天");
    await rows.first().hover();
    await screenshot(page, "history-page.png");
    await rows.first().getByRole("button", { name: "再来一次" }).click();
    await page.getByRole("dialog", { name: "口算练习" }).waitFor();
    const again = await recordedDownload(page, () => page.getByRole("button", { name: "导出 PDF" }).first().click());
    const pages = pdfPages(first);
    expect(pdfPages(again)).toBe(pages);
    for (let n = 1; n <= pages; n++) expect(pageText(again, n)).toBe(pageText(first, n));
  });

  test("deleting asks with the application's own question, and then removes one row", async () => {
    const { page } = tab;
    await page.goto(`${site.origin}/history`);
    const rows = page.getByTestId("history-row");
    await expect.poll(() => rows.count()).toBe(2);
    // never the browser's own confirm box
    const browserBoxes: string[] = [];
    const onDialog = (d: { message(): string; dismiss(): Promise<void> }) => {
      browserBoxes.push(d.message());
      void d.dismiss();
    };
    page.on("dialog", onDialog);
    const question = page.getByRole("alertdialog", { name: "删除「口算练习」这条记录？" });
    await rows.first().hover();
    await rows.first().getByRole("button", { name: "删除记录" }).click();
    await question.waitFor();
    await question.getByRole("button", { name: "取消" }).click();
    await question.waitFor({ state: "detached" });
    expect(await rows.count()).toBe(2);
    await rows.first().hover();
    await rows.first().getByRole("button", { name: "删除记录" }).click();
    await question.waitFor();
    await page.keyboard.press("Escape");
    await question.waitFor({ state: "detached" });
    expect(await rows.count()).toBe(2);
    await rows.first().hover();
    await rows.first().getByRole("button", { name: "删除记录" }).click();
    await question.getByRole("button", { name: "删除", exact: true }).click();
    await expect.poll(() => rows.count()).toBe(1);
    page.off("dialog", onDialog);
    expect(browserBoxes).toEqual([]);
    await page.reload();
    await expect.poll(() => page.getByTestId("history-row").count()).toBe(1);
    expect(await page.getByText("共 1 条").count()).toBe(1);
  });

  test("removing a favourite", async () => {
    const { page } = tab;
    await openArithmetic(page);
    await page.getByRole("button", { name: "收藏", exact: true }).click();
    await page.getByRole("button", { name: "取消收藏" }).waitFor();
    await page.goto(`${site.origin}/favorites`);
    const cards = page.getByTestId("favorite-card");
    await expect.poll(() => cards.count()).toBe(1);
    expect(await cards.first().textContent()).toContain("口算练习");
    await screenshot(page, "favorites-page.png");
    await cards.first().getByRole("button", { name: "取消收藏" }).click();
    await page.getByTestId("empty-favorites").waitFor();
    await page.reload();
    await page.getByTestId("empty-favorites").waitFor();
  });

  test("the profile page shows the signed-in address", async () => {
    const { page } = tab;
    await page.goto(`${site.origin}/profile`);
    await expect.poll(() => page.getByTestId("profile-email").textContent()).toBe("pages@example.com");
    await screenshot(page, "profile-page.png");
  });
});

describe("update check answers", () => {
  // A stand-in for the shell whose updater answers what each test says.
  async function shellTab(check: unknown): Promise<Tab> {
    const t = await openTab(browser, service);
    tabs.push(t);
    await t.context.addInitScript((answer: unknown) => {
      let send: (m: unknown) => void = () => {};
      const later = (ms: number) => new Promise((r) => setTimeout(r, ms));
      (window as unknown as Record<string, unknown>).__MIRELO_IPC__ = {
        invoke: async (cmd: string) => {
          if (cmd === "plugin:updater|check") {
            const w = window as unknown as { __updateChecks?: number };
            w.__updateChecks = (w.__updateChecks ?? 0) + 1;
            return answer;
          }
          if (cmd === "plugin:app|version") return "1.1.0";
          if (cmd === "plugin:updater|download_and_install") {
            // half the package arrives, then the shell refuses its signature
            send({ event: "Started", data: { contentLength: 2048 } });
            await later(100);
            send({ event: "Progress", data: { chunkLength: 1024 } });
            // The test has read the half-way state before the refusal comes.
            await new Promise((go) => ((window as unknown as { __finishDownload?: () => void }).__finishDownload = () => go(undefined)));
            throw "signature check failed: the package was not signed with the configured key";
          }
          throw `no such command in this test: ${cmd}`;
        },
        channel: (onmessage: (m: unknown) => void) => {
          send = onmessage;
          return { id: 1, onmessage, toJSON: () => "__CHANNEL__:1", close() {} };
        },
      };
    }, check);
    await t.page.goto(`${site.origin}/login`);
    await t.page.waitForFunction(() => typeof (window as unknown as Record<string, unknown>).__mireloCheckUpdate === "function");
    return t;
  }

  test.each([
    ["garbage", "<html>502 Bad Gateway</html>", "更新服务返回了无法识别的内容"],
    ["a version that is not newer", { rid: 1, version: "1.1.0", currentVersion: "1.1.0", date: "", body: "" }, "更新服务给出的版本 v1.1.0 不比当前版本 v1.1.0 新"],
  ])("%s fails the manual check with a clear message", async (name, answer, message) => {
    const { page } = await shellTab(answer);
    const result = await page.evaluate(() => (window as unknown as { __mireloCheckUpdate: () => Promise<unknown> }).__mireloCheckUpdate());
    expect(result).toEqual({ kind: "error", message });
    const dialog = page.getByTestId("update-dialog");
    await expect.poll(() => dialog.textContent()).toContain("检查更新失败");
    expect(await dialog.textContent()).toContain(message);
    expect(await page.evaluate(() => localStorage.getItem("mirelo.updater.last_error"))).toBe(message);
    await screenshot(page, `update-error-${name.replace(/\W+/g, "-")}.png`);
  });

  test("a newer release is offered with its notes", async () => {
    const { page } = await shellTab({ rid: 2, version: "1.2.0", currentVersion: "1.1.0", date: "2026-12-01", body: "[FORCE] 新增专题页\n修复打印" });
    // The root's own check a few seconds after start would open the offer again after it is put
    // off: let it come first.
    await page.waitForFunction(() => ((window as unknown as { __updateChecks?: number }).__updateChecks ?? 0) >= 1, null, {
      timeout: 60_000,
    });
    await page.evaluate(() => (window as unknown as { __mireloCheckUpdate: () => Promise<unknown> }).__mireloCheckUpdate());
    const dialog = page.getByTestId("update-dialog");
    await expect.poll(() => dialog.getAttribute("data-phase")).toBe("available");
    expect(await dialog.textContent()).toContain("禾页 v1.2.0 已就绪");
    expect(await page.getByTestId("update-notes").textContent()).toBe("新增专题页\n修复打印");
    await screenshot(page, "update-available.png");
    await page.getByRole("button", { name: "更新并重启" }).click();
    await expect.poll(() => page.getByTestId("update-percent").textContent()).toBe("50%");
    expect(await page.getByTestId("update-progress-text").textContent()).toBe("正在下载 v1.2.0 （1.0 KB / 2.0 KB）");
    await screenshot(page, "update-downloading.png");
    await page.evaluate(() => (window as unknown as { __finishDownload: () => void }).__finishDownload());
    await expect.poll(() => dialog.getAttribute("data-phase")).toBe("downloadError");
    expect(await page.getByTestId("update-error").textContent()).toBe(
      "signature check failed: the package was not signed with the configured key",
    );
    await page.getByRole("button", { name: "重试" }).waitFor();
    await screenshot(page, "update-download-error.png");
    await page.getByRole("button", { name: "稍后再试" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
  });

  test("the About dialog's check outside the shell fails visibly and is remembered", async () => {
    const { page } = tab;
    await page.goto(`${site.origin}/`);
    await page.getByRole("button", { name: "关于禾页" }).click();
    const about = page.getByTestId("about-dialog");
    await about.waitFor();
    expect(await page.getByTestId("about-version").textContent()).toBe("—");
    await screenshot(page, "about.png");
    await about.getByRole("button", { name: "检查更新" }).click();
    await expect.poll(() => about.count()).toBe(0);
    const dialog = page.getByTestId("update-dialog");
    await expect.poll(() => dialog.textContent()).toContain("检查更新失败");
    await page.getByRole("button", { name: "好的" }).click();
    await page.getByRole("button", { name: "关于禾页" }).click();
    await expect.poll(() => page.getByTestId("about-last-error").textContent()).toContain("上次检查失败 · 刚刚");
    expect(await about.textContent()).toContain("上次检查更新刚刚");
    await screenshot(page, "about-last-error.png");
    await about.getByRole("button", { name: "关闭" }).click();
  });
});
