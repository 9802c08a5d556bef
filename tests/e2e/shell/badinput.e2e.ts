import { afterAll, beforeAll, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import {
  launchBrowser,
  openTab,
  pageErrors,
  screenshot,
  serveDist,
  signIn,
  startService,
  type CannedAnswer,
  type Service,
  type StaticSite,
} from "./support";

let service: Service;
let site: StaticSite;
let browser: Browser;

beforeAll(async () => {
  service = await startService();
  site = await serveDist();
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.stop();
});

const signedIn = { "mirelo.access_token": "token-from-earlier", "mirelo.email": "mum@example.com" };

const oddCatalogue = JSON.stringify({
  code: 0,
  data: {
    list: [
      null,
      "row",
      { id: 1, code: "mystery", title: "神秘模板", category: "alien", icon: "ufo", status: 1, tags: "不是列表" },
      { id: 2, code: "arithmetic", title: { zh: "口算" }, category: "learn", icon: 42, status: "1", sortOrder: "x" },
    ],
  },
});

const cases: Array<[string, (path: string) => CannedAnswer]> = [
  ["empty bodies", () => ({ body: "" })],
  ["bodies that are not JSON", () => ({ status: 502, body: "<html>Bad Gateway</html>" })],
  ["JSON that is not an envelope", () => ({ body: "[1,2,3]" })],
  [
    "envelopes of the wrong shape",
    (path) =>
      path.endsWith("/template/list")
        ? { body: oddCatalogue }
        : path.endsWith("/topic/active")
          ? { body: JSON.stringify({ code: 0, data: { slug: ["x"], items: "none" } }) }
          : { body: JSON.stringify({ code: 0, data: { list: { not: "a list" } } }) },
  ],
];

test.each(cases)("%s leave the home page usable and honest", async (label, answer) => {
  const t = await openTab(browser, service, {
    storage: signedIn,
    answer: (path) => (path.startsWith("/api/") ? answer(path) : undefined),
  });
  const { page } = t;
  await page.goto(`${site.origin}/`);
  await page.getByText("一份藏在打印机里的礼物").waitFor();
  await page.getByText("正在加载内容…").waitFor({ state: "detached" });
  if (label === "envelopes of the wrong shape") {
    // a child list that came back (empty) is an answer: the page may offer to create a child
    await page.getByText("先给孩子建个档").waitFor();
    await expect(page.getByTestId("home-failure").count()).resolves.toBe(0);
  } else {
    // a list that could not be loaded says nothing about the child: the failure and 重试 instead
    const failure = page.getByTestId("home-failure");
    await failure.waitFor();
    await expect(failure.textContent()).resolves.toContain(label === "empty bodies" ? "加载失败" : "无法连接服务");
    await expect(failure.getByRole("button", { name: "重试" }).count()).resolves.toBe(1);
    await expect(page.getByText("先给孩子建个档").count()).resolves.toBe(0);
  }
  await expect(page.getByTestId("user-menu-name").textContent()).resolves.toBe("mum@example.com");
  await page.getByLabel("搜索模板").click();
  if (label === "envelopes of the wrong shape") {
    // the odd rows are coerced: unknown category and icon draw grey with the default icon
    await expect(page.locator('section[data-testid^="category-"] h2').allTextContents()).resolves.toEqual(["学习练习"]);
    await page.keyboard.type("神秘");
    await page.getByRole("option", { name: /神秘模板/ }).waitFor();
  } else {
    await expect(page.locator('section[data-testid^="category-"]').count()).resolves.toBe(0);
    await page.getByText("正在加载模板…").waitFor();
  }
  await screenshot(page, `bad-input-${cases.findIndex((c) => c[0] === label)}.png`);
  expect(pageErrors(t)).toEqual([]);
  await t.context.close();
});

test("a slow catalogue shows the loading line, then the sections", async () => {
  // The catalogue is answered only once the loading line has been seen, however slow the machine.
  let answerCatalogue = () => {};
  const held = new Promise<void>((r) => (answerCatalogue = r));
  const t = await openTab(browser, service, {
    storage: signedIn,
    answer: (path) =>
      path.endsWith("/template/list")
        ? {
            held,
            body: JSON.stringify({
              code: 0,
              data: { list: [{ id: 1, code: "maze", title: "趣味迷宫", category: "puzzle", icon: "git-branch", status: 1 }] },
            }),
          }
        : path.startsWith("/api/")
          ? { body: JSON.stringify({ code: 0, data: { list: [] } }) }
          : undefined,
  });
  const { page } = t;
  await page.goto(`${site.origin}/`);
  try {
    await page.getByText("正在加载内容…").waitFor();
  } finally {
    answerCatalogue();
  }
  await page.getByRole("heading", { name: "益智游戏" }).waitFor({ timeout: 15_000 });
  await expect(page.getByText("正在加载内容…").count()).resolves.toBe(0);
  expect(pageErrors(t)).toEqual([]);
  await t.context.close();
});

test("a service that cannot be reached: the home page says so, offers 重试, and recovers when it answers", async () => {
  let down = false;
  const t = await openTab(browser, service, { unreachable: () => down });
  const { page } = t;
  await signIn(t, site, service, "down-at-start@example.com");
  await page.getByText("先给孩子建个档").waitFor();
  down = true;
  await page.reload();
  const failure = page.getByTestId("home-failure");
  await failure.waitFor();
  await expect(failure.textContent()).resolves.toContain("无法连接服务");
  await page.getByText("正在加载内容…").waitFor({ state: "detached" });
  await expect(page.getByText("先给孩子建个档").count()).resolves.toBe(0);
  await screenshot(page, "bad-input-unreachable.png");
  down = false;
  await failure.getByRole("button", { name: "重试" }).click();
  await failure.waitFor({ state: "detached" });
  await page.getByTestId("template-card").first().waitFor();
  // the list has been loaded now, and this account has no child
  await page.getByText("先给孩子建个档").waitFor();
  expect(pageErrors(t)).toEqual([]);
  await t.context.close();
});
