import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import {
  launchBrowser,
  openTab,
  pageErrors,
  screenshot,
  serveDist,
  signIn,
  startService,
  type Service,
  type StaticSite,
  type Tab,
  builtServiceHost,
} from "./support";
import { waitFor } from "../lib/process";

const categoryNames: Record<string, string> = {
  learn: "学习练习",
  puzzle: "益智游戏",
  craft: "手工美劳",
  card: "知识卡片",
  story: "故事绘本",
  family: "亲子互动",
};
const categoryOrder = Object.keys(categoryNames);

let service: Service;
let site: StaticSite;
let browser: Browser;
const tabs: Tab[] = [];

async function tab(): Promise<Tab> {
  const t = await openTab(browser, service);
  tabs.push(t);
  return t;
}

beforeAll(async () => {
  service = await startService();
  site = await serveDist();
  browser = await launchBrowser();
});

afterAll(async () => {
  for (const t of tabs) expect(pageErrors(t)).toEqual([]);
  await browser?.close();
  await site?.close();
  await service?.stop();
});

describe("signed out", () => {
  let guardTab: Tab;
  beforeAll(async () => {
    guardTab = await tab();
  });

  test.each(["/", "/history", "/category/learn", "/profile"])("the guard sends %s to /login", async (path) => {
    const { page } = guardTab;
    await page.goto(site.origin + path);
    await page.waitForURL(`${site.origin}/login`);
    await page.getByRole("heading", { name: "欢迎回来" }).waitFor();
  });

  test("the sign-in page checks its fields before calling the service", async () => {
    const t = await tab();
    const { page } = t;
    await page.goto(`${site.origin}/login`);
    await screenshot(page, "login.png");
    await page.getByPlaceholder("name@example.com").fill("not-an-address");
    await page.getByPlaceholder("6 位数字").fill("12");
    await page.getByRole("button", { name: "登 录 / 注 册" }).click();
    await page.getByText("请输入正确的邮箱").waitFor();
    await page.getByPlaceholder("name@example.com").fill("  kid@example.com  ");
    await page.getByPlaceholder("6 位数字").fill("12a 3456789");
    await expect(page.getByPlaceholder("6 位数字").inputValue()).resolves.toBe("123456");
    await page.getByRole("checkbox").uncheck();
    await page.getByRole("button", { name: "登 录 / 注 册" }).click();
    await page.getByText("请先勾选用户协议与隐私政策").waitFor();
    expect(t.calls).toEqual(expect.not.arrayContaining(["/api/v1/user/verify-register"]));
    // sending a code does not need the consent, and starts the countdown
    await page.getByRole("button", { name: "发送验证码" }).click();
    await page.getByRole("button", { name: /^\d+s 后重发$/ }).waitFor();
    expect(t.logs).toContain("[auth] send_code email=kid@example.com");
    await page.getByRole("checkbox").check();
    await page.getByRole("button", { name: "登 录 / 注 册" }).click();
    await page.getByRole("alert").waitFor();
    expect(page.url()).toBe(`${site.origin}/login`);
  });
});

describe("signed in", () => {
  let t: Tab;

  beforeAll(async () => {
    t = await tab();
    await signIn(t, site, service, "mum@example.com");
  });

  test("lands on the home page with the catalogue by category", async () => {
    const { page } = t;
    await page.getByTestId("template-card").first().waitFor();
    const listed = (await (await fetch(`${service.base}/api/v1/mirelo/template/list`)).json()) as {
      data: { list: { category: string }[] };
    };
    const present = categoryOrder.filter((c) => listed.data.list.some((x) => x.category === c));
    expect(present.length).toBeGreaterThanOrEqual(5);
    const shown = await page.locator('section[data-testid^="category-"] h2').allTextContents();
    expect(shown).toEqual(present.map((c) => categoryNames[c]));
    const cards = await page.getByTestId("template-card").count();
    expect(cards).toBe(listed.data.list.filter((x) => present.includes(x.category)).length);
    await expect(page.locator('nav a[aria-current="page"]').allTextContents()).resolves.toEqual(["首页"]);
    await expect(page.getByTestId("user-menu-name").textContent()).resolves.toBe("mum@example.com");
    await page.getByText("先给孩子建个档").waitFor();
    await screenshot(page, "home.png");
  });

  test("creates, edits and deletes a child, the header following at once", async () => {
    const { page } = t;
    const header = page.getByTestId("user-menu-name");
    await page.getByText("先给孩子建个档").click();
    const dialog = page.getByRole("dialog", { name: "添加孩子档案" });
    await dialog.getByRole("button", { name: "添加" }).click();
    await dialog.getByText("请填写孩子姓名").waitFor();
    await dialog.getByPlaceholder("豆豆").fill("小满满满满满满满满满满满满");
    await expect(dialog.getByPlaceholder("豆豆").inputValue()).resolves.toBe("小满满满满满满满满满满满");
    await dialog.getByPlaceholder("豆豆").fill("小满");
    await dialog.getByRole("button", { name: "头像 🐼" }).click();
    await dialog.getByRole("button", { name: "女孩" }).click();
    await dialog.getByRole("button", { name: "添加" }).click();
    await dialog.waitFor({ state: "detached" });
    await expect(header.textContent()).resolves.toBe("小满");
    await expect(page.getByTestId("user-menu-button").textContent()).resolves.toContain("🐼");
    await page.getByTestId("child-card").getByText('每张材料将自动印上"小满"专属标识').waitFor();

    const listed = await page.evaluate(async (host) => {
      const r = await fetch(`${host}/api/v1/mirelo/child/list`, {
        headers: { Authorization: `Bearer ${localStorage.getItem("mirelo.access_token")}` },
      });
      return ((await r.json()) as { data: { list: unknown[] } }).data.list;
    }, builtServiceHost);
    expect(listed).toEqual([expect.objectContaining({ name: "小满", gender: 2, avatar_emoji: "🐼", is_default: true })]);
    expect(listed[0]).not.toHaveProperty("birthday", expect.stringMatching(/./));
    // a restart loads the child from the service
    await page.reload();
    await page.getByTestId("child-card").waitFor();
    await expect(header.textContent()).resolves.toBe("小满");

    // edit on the profile page, reached from the home card
    await page.getByTestId("child-card").click();
    await page.waitForURL(`${site.origin}/profile`);
    await page.getByRole("button", { name: "编辑档案" }).click();
    const edit = page.getByRole("dialog", { name: "编辑孩子档案" });
    await expect(edit.getByPlaceholder("豆豆").inputValue()).resolves.toBe("小满");
    await edit.getByPlaceholder("豆豆").fill("满满");
    await edit.getByRole("button", { name: "保存" }).click();
    await edit.waitFor({ state: "detached" });
    await expect(header.textContent()).resolves.toBe("满满");

    // delete after the confirmation: the header falls back to the e-mail
    await page.getByRole("button", { name: "编辑档案" }).click();
    await edit.getByRole("button", { name: "删除此档案" }).click();
    await edit.getByText("确认删除？此操作不可恢复").waitFor();
    await edit.getByRole("button", { name: "确认删除" }).click();
    await edit.waitFor({ state: "detached" });
    await expect(header.textContent()).resolves.toBe("mum@example.com");
    await page.getByRole("link", { name: "首页" }).click();
    await page.getByText("先给孩子建个档").waitFor();
    await expect(page.getByTestId("child-card").count()).resolves.toBe(0);
  });

  test("Ctrl+K searches the catalogue and keys move through the results", async () => {
    const { page } = t;
    const box = page.getByLabel("搜索模板");
    await page.locator("main").click();
    await page.keyboard.press("Control+k");
    await expect(box.evaluate((el) => el === document.activeElement)).resolves.toBe(true);
    await page.getByText("快捷分类").waitFor();
    await page.keyboard.type("迷宫");
    const rows = page.getByRole("option");
    await rows.first().waitFor();
    const count = await rows.count();
    await page.getByText(`模板 (${count})`).waitFor();
    await expect(rows.first().textContent()).resolves.toContain("趣味迷宫");
    await expect(rows.first().locator("mark").textContent()).resolves.toBe("迷宫");
    const selected = async () => page.locator('[role="option"][aria-selected="true"]').textContent();
    for (let i = 0; i < count + 2; i++) await page.keyboard.press("ArrowDown");
    await expect(selected()).resolves.toBe(await rows.nth(count - 1).textContent());
    for (let i = 0; i < count + 2; i++) await page.keyboard.press("ArrowUp");
    await expect(selected()).resolves.toContain("趣味迷宫");
    await page.keyboard.press("Enter");
    // maze opens when its generator is registered; otherwise the in-development toast shows
    const outcome = await waitFor("the choice to be logged", async () => {
      if (t.logs.some((l) => l.startsWith("[spotlight] open_generator code=") && l.endsWith("maze"))) return "open";
      if (t.logs.some((l) => l.startsWith("[spotlight] template_wip code=") && l.endsWith("maze"))) return "wip";
      return undefined;
    });
    if (outcome === "open") {
      await expect(box.inputValue()).resolves.toBe("");
      await expect(rows.count()).resolves.toBe(0);
      // the drawer closes by its backdrop, not by Escape
      await page.getByText("参数化生成 · 无限题库").waitFor();
      await page.mouse.click(100, 700);
      await page.getByText("参数化生成 · 无限题库").waitFor({ state: "detached" });
    } else {
      await page.getByText("该功能开发中，敬请期待 ✨").waitFor();
      await expect(rows.count()).resolves.toBe(count);
    }
    // Escape empties a text, a second one leaves the field and closes the panel
    await box.click();
    await box.fill("没有这种模板");
    await page.getByText("没找到「没有这种模板」相关的模板").waitFor();
    await page.keyboard.press("Escape");
    await expect(box.inputValue()).resolves.toBe("");
    await page.keyboard.press("Escape");
    await page.getByText("快捷分类").waitFor({ state: "detached" });
    await expect(box.evaluate((el) => el === document.activeElement)).resolves.toBe(false);
    await page.keyboard.press("Escape");
  });

  test("a template card opens the drawer and a planned one shows the toast", async () => {
    const { page } = t;
    await page.getByTestId("template-card").filter({ hasText: "口算练习" }).click();
    await page.getByText("参数化生成 · 无限题库").waitFor();
    expect(t.logs).toContain("[home] open_generator code=arithmetic");
    await page.keyboard.press("Escape");
    await page.mouse.click(100, 700); // the drawer's backdrop closes it
    await page.getByText("参数化生成 · 无限题库").waitFor({ state: "detached" });
    const wip = page.getByTestId("template-card").filter({ hasText: "开发中" }).first();
    if ((await wip.count()) > 0) {
      await wip.click();
      await page.getByText("该功能开发中，敬请期待 ✨").first().waitFor();
      expect(t.logs.some((l) => l.startsWith("[home] template_click_wip code="))).toBe(true);
    }
  });

  test("the active topic and the recent history show on the home page", async () => {
    const { page } = t;
    const banner = page.getByRole("button", { name: "打开专题：暑假每日一练" });
    await banner.waitFor();
    await expect(banner.textContent()).resolves.toMatch(/3 类模板 · 共 \d+ 张 · 一键导出整套/);
    const made = await page.evaluate(async (host) => {
      const r = await fetch(`${host}/api/v1/mirelo/history/create`, {
        method: "POST",
        headers: {
          "Content-Type": "application/json",
          Authorization: `Bearer ${localStorage.getItem("mirelo.access_token")}`,
        },
        body: JSON.stringify({
          template_code: "arithmetic",
          template_title: "口算练习 · 上周",
          params: JSON.stringify({ seed: 4242, pages: 2 }),
          page_count: 2,
        }),
      });
      return ((await r.json()) as { code: number }).code;
    }, builtServiceHost);
    expect(made).toBe(0);
    await page.reload();
    const recent = page.getByTestId("recent");
    await recent.getByText("口算练习 · 上周").waitFor();
    await recent.getByText(/ · 2 页$/).waitFor();
    await recent.getByRole("button").first().click();
    await page.getByText("参数化生成 · 无限题库").waitFor();
    // the saved params, laid over the defaults, are the drawer's
    await page.getByText("第 1 / 2 页").waitFor();
    expect(t.logs).toContain("[home] open_history code=arithmetic");
    await page.mouse.click(100, 700);
    await page.getByText("参数化生成 · 无限题库").waitFor({ state: "detached" });
  });

  test("the user menu closes on Escape and on an outside click, not on an inside one", async () => {
    const { page } = t;
    const button = page.getByTestId("user-menu-button");
    const menu = page.getByRole("menu");
    await button.click();
    await menu.waitFor();
    await menu.click({ position: { x: 5, y: 2 } });
    await page.waitForTimeout(200); // a wrong close would have happened by now
    await expect(menu.isVisible()).resolves.toBe(true);
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await button.click();
    await menu.waitFor();
    await page.locator("main").click({ position: { x: 400, y: 600 } });
    await menu.waitFor({ state: "detached" });
  });

  test("signed in, /login leads to / and 首页 is active only there", async () => {
    const { page } = t;
    await page.goto(`${site.origin}/login`);
    await page.waitForURL(`${site.origin}/`);
    await page.getByRole("link", { name: "历史记录" }).click();
    await page.waitForURL(`${site.origin}/history`);
    const active = page.locator('nav a[aria-current="page"]');
    await active.filter({ hasText: "历史记录" }).waitFor();
    await expect(active.allTextContents()).resolves.toEqual(["历史记录"]);
    await page.getByRole("link", { name: "首页" }).click();
    await page.waitForURL(`${site.origin}/`);
  });

  test("signing out returns to /login and the guard holds", async () => {
    const { page } = t;
    await page.getByTestId("user-menu-button").click();
    await page.getByRole("menuitem", { name: "退出登录" }).click();
    await page.waitForURL(`${site.origin}/login`);
    expect(t.logs).toContain("[auth] logout");
    const sessionKeys = ["mirelo.access_token", "mirelo.refresh_token", "mirelo.email", "mirelo.user_id"];
    await expect(page.evaluate((keys) => keys.filter((k) => localStorage.getItem(k) !== null), sessionKeys)).resolves.toEqual(
      [],
    );
    await page.goto(`${site.origin}/`);
    await page.waitForURL(`${site.origin}/login`);
  });
});
