// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const fx = vi.hoisted(() => {
  const gen = (code: string, pages: number) => ({
    code,
    title: code,
    defaultParams: { seed: 1, pages },
    ParamsPanel: () => null,
    Preview: ({ page }: { page: number }) => <div data-testid="preview">{`${code}:${page}`}</div>,
    getPageCount: (p: { pages: number }) => p.pages,
    generatePdf: async () => new Uint8Array([1]),
  });
  return {
    generators: { one: gen("one", 1), two: gen("two", 3) } as Record<string, ReturnType<typeof gen>>,
    getTopic: vi.fn(),
    runBulk: vi.fn(async () => {}),
  };
});
vi.mock("../registry", () => ({
  getGenerator: (c: string) => fx.generators[c] ?? null,
  hasGenerator: (c: string) => c in fx.generators,
}));
vi.mock("../../service/endpoints", async (orig) => ({ ...(await orig<object>()), getTopic: fx.getTopic }));
vi.mock("./topicOutput", () => ({ runBulk: fx.runBulk, runSingle: vi.fn(async () => {}) }));

import { useTemplateStore } from "../../service/templates";
import { TopicPage } from "../pages/TopicPage";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const tpl = (code: string, status = 1) => ({ id: code, code, title: `T-${code}`, description: "", category: "learn", tags: [], icon: "", status, sort_order: 0 });

let root: Root;
let host: HTMLDivElement;
async function open(items: { id: number; template_code: string; recommended_params?: string; caption?: string }[]) {
  fx.getTopic.mockResolvedValue({ code: 0, data: { slug: "s", title: "专题甲", theme_color: "", items } });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <MemoryRouter initialEntries={["/topic/s"]}>
        <Routes>
          <Route path="/topic/:slug" element={<TopicPage />} />
        </Routes>
      </MemoryRouter>,
    ),
  );
  await act(async () => {});
}
const q = (sel: string) => [...host.querySelectorAll<HTMLElement>(sel)];
const byText = (prefix: string) => q("button").find((b) => b.textContent?.trim().startsWith(prefix)) as HTMLButtonElement;
const click = (el: Element) => act(async () => (el as HTMLElement).click());

beforeEach(() => {
  localStorage.clear();
  fx.runBulk.mockClear();
  useTemplateStore.setState({
    templates: [tpl("one"), tpl("two"), tpl("wip", 2)],
    loaded: true,
    loadedAt: Date.now(),
    loading: false,
  });
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
});

describe("TopicPage", () => {
  it("selects the registered items, counts pages, and exports the chosen ones in topic order", async () => {
    await open([
      { id: 1, template_code: "two", caption: "乙" },
      { id: 2, template_code: "wip" },
      { id: 3, template_code: "one", recommended_params: '{"pages":2}' },
    ]);
    expect(host.textContent).toContain("3 类模板 · 共 5 张可打印");
    expect(q("[data-testid=topic-selection]")[0].textContent).toBe("已全选 · 共 5 页");
    const cards = q("[data-testid=topic-item-card]");
    expect(cards[1].getAttribute("aria-disabled")).toBe("true");
    expect(cards[1].textContent).toContain("开发中");
    expect(q("[data-testid=preview]").map((p) => p.textContent)).toEqual(["two:1", "one:1"]);
    // the pager of a three-page card
    await click(cards[0].querySelector("[aria-label=下一页]")!);
    expect(q("[data-testid=preview]")[0].textContent).toBe("two:2");
    expect(cards[0].querySelector("[data-testid=card-page-badge]")?.textContent).toBe("2 / 3");
    // unselect the first and select it again: the order stays the topic's
    await click(cards[0]);
    expect(q("[data-testid=topic-selection]")[0].textContent).toBe("已选 1 项 · 共 2 页");
    await click(cards[0]);
    await click(byText("导出 (2)"));
    expect(fx.runBulk).toHaveBeenCalledWith("export", [expect.objectContaining({ id: 1 }), expect.objectContaining({ id: 3 })], expect.objectContaining({ format: "pdf" }));
  });

  it("switching the format changes the bar and the cards at once and is stored", async () => {
    await open([{ id: 1, template_code: "one" }]);
    expect(q("[title='导出 PDF']")).toHaveLength(1);
    await click(q("[aria-label=切换导出格式]")[0]);
    await click(q("[role=menuitem]").find((m) => m.textContent === "图片 · 每页一张 PNG")!);
    expect(byText("导出 (1)").textContent).toBe("导出 (1) 图片");
    expect(q("[title='导出图片（PNG）']")).toHaveLength(1);
    expect(localStorage.getItem("mirelo.export.preferred_format")).toBe("image");
  });

  it("a topic of unregistered codes only: nothing selectable, select-all, export and print disabled", async () => {
    await open([
      { id: 1, template_code: "nope" },
      { id: 2, template_code: "nada" },
    ]);
    expect(q("[aria-label=全选]")[0].hasAttribute("disabled")).toBe(true);
    expect(byText("导出").disabled).toBe(true);
    expect(byText("打印").disabled).toBe(true);
    expect(q("[data-testid=topic-selection]")[0].textContent).toBe("全选");
    expect(q("[data-testid=topic-item-card]").every((c) => c.textContent?.includes("未实现"))).toBe(true);
  });

  it("shows the service's message for a missing topic", async () => {
    fx.getTopic.mockResolvedValue({ code: 404, msg: "专题不存在或已下架" });
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    await act(async () =>
      root.render(
        <MemoryRouter initialEntries={["/topic/x"]}>
          <Routes>
            <Route path="/topic/:slug" element={<TopicPage />} />
          </Routes>
        </MemoryRouter>,
      ),
    );
    await act(async () => {});
    expect(host.textContent).toContain("专题不存在或已下架");
    expect(host.textContent).toContain("返回");
  });
});
