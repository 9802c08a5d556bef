// The drawer when the content host is down: the preview says how many pictures did not arrive,
// saving asks first, and once the host is back the retry button gives a whole sheet.
import fs from "node:fs";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser, Page } from "playwright-core";
import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { launchBrowser, openTab, screenshot, serveDist, signIn, startService, type Service, type StaticSite, type Tab } from "../shell/support";

let service: Service;
let site: StaticSite;
let browser: Browser;
let tab: Tab;
let hostDown = false;
const pictureRequests: string[] = [];

const drawer = (page: Page) => page.locator('aside[role="dialog"]');
const notice = (page: Page) => drawer(page).getByRole("status").filter({ hasText: "张图片未能加载" });
const question = (page: Page) => page.getByRole("alertdialog");

async function colourImages(bytes: Uint8Array): Promise<number> {
  const doc = await PDFDocument.load(bytes);
  return doc.context
    .enumerateIndirectObjects()
    .filter(([, o]) => o instanceof PDFRawStream && o.dict.get(PDFName.of("ColorSpace")) === PDFName.of("DeviceRGB")).length;
}

beforeAll(async () => {
  service = await startService();
  site = await serveDist();
  browser = await launchBrowser();
  tab = await openTab(browser, service);
  // Registered last, so it sees picture requests before the route to the service.
  await tab.context.route("**/mirelo/flashcard/**", async (route) => {
    pictureRequests.push(route.request().url());
    if (hostDown) await route.abort("connectionrefused");
    else await route.fallback();
  });
  await signIn(tab, site, service, "pictures-e2e@example.com");
});

afterAll(async () => {
  await tab?.context.close();
  await browser?.close();
  await site?.close();
  await service?.stop();
});

describe("pictures that do not arrive", () => {
  test("notice, question before saving, and a whole sheet after retrying", async () => {
    const { page } = tab;
    hostDown = true;
    await page.getByTestId("template-card").filter({ hasText: "口算练习" }).first().click();
    await drawer(page).getByText("参数化生成 · 无限题库").waitFor();

    await notice(page).waitFor({ timeout: 60_000 });
    const count = Number(/(\d+) 张图片未能加载/.exec((await notice(page).textContent()) ?? "")?.[1]);
    expect(count).toBeGreaterThan(0);
    expect(pictureRequests.length).toBeGreaterThan(0);
    await notice(page).scrollIntoViewIfNeeded();
    await screenshot(page, "pictures-notice.png");

    // saving asks first; cancelling saves nothing
    let downloads = 0;
    page.on("download", () => downloads++);
    await drawer(page).getByRole("button", { name: "导出 PDF" }).first().click();
    await question(page).waitFor({ timeout: 60_000 });
    expect(await question(page).textContent()).toContain("张图片未能加载");
    await screenshot(page, "pictures-question.png");
    await question(page).getByRole("button", { name: "取消" }).click();
    await question(page).waitFor({ state: "detached" });
    await page.waitForTimeout(300);
    expect(downloads).toBe(0);

    // the host is back: the notice's retry gives a whole preview, and saving no longer asks
    hostDown = false;
    await notice(page).getByRole("button", { name: /重试/ }).click();
    await notice(page).waitFor({ state: "detached", timeout: 60_000 });
    const [download] = await Promise.all([
      page.waitForEvent("download", { timeout: 60_000 }),
      drawer(page).getByRole("button", { name: "导出 PDF" }).first().click(),
    ]);
    expect(await question(page).count()).toBe(0);
    const bytes = new Uint8Array(fs.readFileSync((await download.path())!));
    expect(await colourImages(bytes)).toBeGreaterThan(0);
  });
});
