// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Rendering 45 rows three times in jsdom takes seconds when the machine is busy.
vi.setConfig({ testTimeout: 30_000 });

const svc = vi.hoisted(() => ({
  listHistory: vi.fn(),
  deleteHistory: vi.fn(),
  listFavorites: vi.fn(),
  removeFavorite: vi.fn(),
  listTemplates: vi.fn(),
  drawer: vi.fn(),
  toast: vi.fn(),
  wip: vi.fn(),
}));
vi.mock("../../service/endpoints", async (orig) => ({
  ...(await orig<object>()),
  listHistory: svc.listHistory,
  deleteHistory: svc.deleteHistory,
  listFavorites: svc.listFavorites,
  removeFavorite: svc.removeFavorite,
  listTemplates: svc.listTemplates,
}));
vi.mock("../../output/GeneratorDrawer", () => ({
  GeneratorDrawer: (props: { template: { code: string } | null; open: boolean; initialParams?: unknown }) => {
    svc.drawer(props);
    return props.open && props.template ? <div data-testid="drawer">{props.template.code}</div> : null;
  },
}));
vi.mock("../ui", async (orig) => ({ ...(await orig<object>()), showToast: svc.toast, showWipToast: svc.wip }));

import { CategoryPage } from "../pages/CategoryPage";
import { FavoritesPage } from "../pages/FavoritesPage";
import { HistoryPage } from "../pages/HistoryPage";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const template = (code: string, over: Record<string, unknown> = {}) => ({
  id: code,
  code,
  title: `T-${code}`,
  description: `about ${code}`,
  category: "learn",
  tags: ["a", "b", "c", "d"],
  icon: "calculator",
  status: 1,
  sort_order: 0,
  ...over,
});
const catalogue = [template("arithmetic"), template("maze", { status: 2 })];
const historyRow = (id: number, code = "arithmetic") => ({
  id,
  template_code: code,
  template_title: `记录${id}`,
  params: JSON.stringify({ seed: id, pages: 1, withAnswer: false }),
  page_count: 1,
  created_at: new Date(Date.now() - id * 60_000).toISOString(),
});

let root: Root;
let host: HTMLDivElement;
async function render(path: string, element: React.ReactNode, route = path) {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <MemoryRouter initialEntries={[path]}>
        <Routes>
          <Route path={route} element={element} />
        </Routes>
      </MemoryRouter>,
    ),
  );
  await act(async () => {});
}
const text = () => host.textContent ?? "";
const buttons = (label: string) => [...host.querySelectorAll("button")].filter((b) => b.textContent?.trim() === label || b.title === label);
const click = (el: Element | undefined) => act(async () => (el as HTMLElement).click());

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  for (const f of Object.values(svc)) f.mockReset();
  svc.listTemplates.mockResolvedValue({ code: 0, data: { list: catalogue } });
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.restoreAllMocks();
});

describe("HistoryPage", () => {
  it("pages through 45 entries: 20, then 40, then 45 and the button is gone", async () => {
    const all = Array.from({ length: 45 }, (_, i) => historyRow(i + 1));
    svc.listHistory.mockImplementation(async ({ page, page_size }: { page: number; page_size: number }) => ({
      code: 0,
      data: { list: all.slice((page - 1) * page_size, page * page_size), total: 45 },
    }));
    await render("/history", <HistoryPage />);
    const rows = () => host.querySelectorAll("[data-testid=history-row]").length;
    expect(rows()).toBe(20);
    expect(text()).toContain("共 45 条");
    await click(buttons("加载更多")[0]);
    expect(rows()).toBe(40);
    await click(buttons("加载更多")[0]);
    expect(rows()).toBe(45);
    expect(buttons("加载更多")).toHaveLength(0);
    expect(svc.listHistory.mock.calls.map((c) => c[0])).toEqual([
      { page: 1, page_size: 20 },
      { page: 2, page_size: 20 },
      { page: 3, page_size: 20 },
    ]);
  });

  it("a failed further page changes nothing and can be pressed again", async () => {
    svc.listHistory.mockResolvedValueOnce({ code: 0, data: { list: [historyRow(1)], total: 2 } });
    svc.listHistory.mockResolvedValueOnce(undefined);
    svc.listHistory.mockResolvedValueOnce({ code: 0, data: { list: [historyRow(2)], total: 2 } });
    await render("/history", <HistoryPage />);
    await click(buttons("加载更多")[0]);
    expect(host.querySelectorAll("[data-testid=history-row]")).toHaveLength(1);
    await click(buttons("加载更多")[0]);
    expect(host.querySelectorAll("[data-testid=history-row]")).toHaveLength(2);
    expect(svc.listHistory.mock.calls[2][0]).toEqual({ page: 2, page_size: 20 });
  });

  it("deleting asks first; cancelling sends nothing; confirming removes one row and lowers the total", async () => {
    svc.listHistory.mockResolvedValue({ code: 0, data: { list: [historyRow(1), historyRow(2), historyRow(3)], total: 3 } });
    svc.deleteHistory.mockResolvedValue({ code: 0 });
    const confirm = vi.spyOn(window, "confirm");
    await render("/history", <HistoryPage />);
    const question = () => host.querySelector('[role="alertdialog"]');
    await click(buttons("删除记录")[1]);
    expect(question()?.getAttribute("aria-label")).toBe("删除「记录2」这条记录？");
    expect(question()?.contains(document.activeElement)).toBe(true);
    await click(buttons("取消")[0]);
    expect(question()).toBeNull();
    // Escape is a cancel too
    await click(buttons("删除记录")[1]);
    await act(async () => {
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    });
    expect(question()).toBeNull();
    expect(svc.deleteHistory).not.toHaveBeenCalled();
    await click(buttons("删除记录")[1]);
    await click(buttons("删除")[0]);
    expect(question()).toBeNull();
    expect(confirm).not.toHaveBeenCalled();
    expect(svc.deleteHistory).toHaveBeenCalledWith(2);
    expect(text()).not.toContain("记录2");
    expect(host.querySelectorAll("[data-testid=history-row]")).toHaveLength(2);
    expect(text()).toContain("共 2 条");
    expect(svc.toast).toHaveBeenCalledWith("已删除");
    svc.deleteHistory.mockResolvedValue({ code: 5, msg: "不存在" });
    await click(buttons("删除记录")[0]);
    await click(buttons("删除")[0]);
    expect(svc.toast).toHaveBeenLastCalledWith("删除失败：不存在", "error");
    expect(host.querySelectorAll("[data-testid=history-row]")).toHaveLength(2);
  });

  it("replays with the saved params, and the answer version with the answer switch on", async () => {
    svc.listHistory.mockResolvedValue({ code: 0, data: { list: [historyRow(7), historyRow(8, "gone")], total: 2 } });
    await render("/history", <HistoryPage />);
    expect(text()).toContain("模板已下架");
    await click(buttons("再来一次")[0]);
    expect(svc.drawer).toHaveBeenLastCalledWith(expect.objectContaining({ initialParams: { seed: 7, pages: 1, withAnswer: false } }));
    await click(buttons("打印答案")[0]);
    expect(svc.drawer).toHaveBeenLastCalledWith(expect.objectContaining({ initialParams: { seed: 7, pages: 1, withAnswer: true } }));
    // the row of a template that left the catalogue offers neither and does not open
    expect(buttons("再来一次")).toHaveLength(1);
  });

  it("shows the service's message when the first load fails, and the empty state for no entries", async () => {
    svc.listHistory.mockResolvedValueOnce({ code: 401, msg: "请先登录" });
    await render("/history", <HistoryPage />);
    expect(text()).toContain("加载失败");
    expect(text()).toContain("请先登录");
    await act(async () => root.unmount());
    svc.listHistory.mockResolvedValueOnce({ code: 0, data: { list: [], total: 0 } });
    await render("/history", <HistoryPage />);
    expect(text()).toContain("还没有历史记录");
  });
});

describe("FavoritesPage", () => {
  it("dims a favourite whose template left the catalogue, and its star still removes it", async () => {
    svc.listFavorites.mockResolvedValue({
      code: 0,
      data: {
        list: [
          { id: 1, template_code: "arithmetic", params: '{"seed":3}', created_at: "2026-03-07T10:00:00Z", note: "每天一张" },
          { id: 2, template_code: "gone", params: "{}", created_at: "2026-03-08T10:00:00Z" },
        ],
      },
    });
    svc.removeFavorite.mockResolvedValue({ code: 0 });
    await render("/favorites", <FavoritesPage />);
    expect(text()).toContain("共 2 个");
    expect(text()).toContain("模板已下架");
    const cards = host.querySelectorAll<HTMLElement>("[data-testid=favorite-card]");
    expect(cards[1].className).toContain("opacity-75");
    await click(cards[1]);
    expect(host.querySelector("[data-testid=drawer]")).toBeNull();
    await click(cards[0]);
    expect(svc.drawer).toHaveBeenLastCalledWith(expect.objectContaining({ initialParams: { seed: 3 } }));
    await click(buttons("取消收藏")[1]);
    expect(svc.removeFavorite).toHaveBeenCalledWith("gone");
    expect(host.querySelectorAll("[data-testid=favorite-card]")).toHaveLength(1);
    expect(svc.toast).toHaveBeenCalledWith("已取消收藏");
  });
});

describe("CategoryPage", () => {
  it("lists the category by sort order; registered templates open, in-development ones toast", async () => {
    svc.listTemplates.mockResolvedValue({
      code: 0,
      data: {
        list: [
          template("maze", { status: 2, sort_order: 1 }),
          template("arithmetic", { status: 0, sort_order: 2 }),
          template("no-such-sheet", { status: 1, sort_order: 0 }),
        ],
      },
    });
    await render("/category/learn", <CategoryPage />, "/category/:slug");
    expect(svc.listTemplates).toHaveBeenCalledWith({ category: "learn" });
    expect(text()).toContain("学习练习");
    const tiles = [...host.querySelectorAll<HTMLElement>("[data-testid=category-tile]")];
    expect(tiles.map((t) => t.querySelector(".font-semibold")?.textContent)).toEqual(["T-no-such-sheet", "T-maze", "T-arithmetic"]);
    expect(tiles[0].textContent).toContain("开发中"); // not registered
    expect([...tiles[2].querySelectorAll(".rounded.bg-line2")].map((c) => c.textContent)).toEqual(["a", "b", "c"]);
    await click(tiles[1]);
    expect(svc.wip).toHaveBeenCalledTimes(1);
    await click(tiles[2]);
    expect(host.querySelector("[data-testid=drawer]")?.textContent).toBe("arithmetic");
  });

  it.each([
    [undefined, "连不上服务，请检查网络或后端服务"],
    [{ code: 500, msg: "数据库不可用" }, "数据库不可用"],
    [{ code: 502 }, "服务返回错误（code 502）"],
  ])("a failed load (%j) says what failed, and its retry loads again", async (reply, reason) => {
    svc.listTemplates.mockResolvedValueOnce(reply);
    await render("/category/learn", <CategoryPage />, "/category/:slug");
    const panel = host.querySelector('[role="alert"]');
    expect(panel?.textContent).toBe(`加载失败${reason}重试`);
    expect(host.querySelectorAll('[data-testid="category-tile"], .grid > *').length).toBe(0);
    await click(buttons("重试")[0]);
    await act(async () => {});
    expect(svc.listTemplates).toHaveBeenCalledTimes(2);
    expect(host.querySelector('[role="alert"]')).toBeNull();
    expect(text()).toContain("T-arithmetic");
  });

  it("a category without templates (故事绘本) shows the empty state, not a blank page", async () => {
    svc.listTemplates.mockResolvedValueOnce({ code: 0, data: { list: [] } });
    await render("/category/story", <CategoryPage />, "/category/:slug");
    await act(async () => {});
    expect(text()).toContain("故事绘本");
    expect(host.querySelector('[data-testid="empty-category"]')?.textContent).toContain("这个分类还没有模板");
    expect(host.querySelector('a[href="/"]')?.textContent).toBe("去首页看看");
  });

  it("an unknown key shows only its name", async () => {
    await render("/category/nope", <CategoryPage />, "/category/:slug");
    expect(text()).toBe("未知分类：nope");
    expect(svc.listTemplates).not.toHaveBeenCalled();
  });
});
