// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../service/transport", () => ({
  loadFetch: () => Promise.resolve(async () => new Response(JSON.stringify({ code: 0, data: { list: [] } }))),
}));

import type { TemplateRecord } from "../service/records";
import { useTemplateStore } from "../service/templates";
import { highlightMatch, searchKeyLabel, SpotlightSearch } from "./SpotlightSearch";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;

const row = (t: Partial<TemplateRecord>): TemplateRecord => ({
  id: t.code!,
  code: "x",
  title: "",
  description: "",
  category: "puzzle",
  tags: [],
  icon: "git-branch",
  status: 1,
  sort_order: 0,
  ...t,
});
const templates = [
  row({ code: "not-built-yet", title: "趣味迷宫", tags: ["迷宫"], sort_order: 1 }),
  row({ code: "planned", title: "立体迷宫", status: 2, sort_order: 2 }),
  row({ code: "hidden", title: "旧迷宫", status: 0 }),
  row({ code: "learn-one", title: "描红", category: "learn", description: "练字" }),
];

function Where() {
  return <div data-testid="where">{useLocation().pathname}</div>;
}

const $ = (sel: string) => host.querySelector(sel) as HTMLElement | null;
const field = () => $('input[aria-label="搜索模板"]') as HTMLInputElement;
const options = () => [...host.querySelectorAll('[role="option"]')] as HTMLElement[];
const buttonText = (text: string) =>
  [...host.querySelectorAll("button")].find((b) => b.textContent?.trim() === text) as HTMLButtonElement;

function type(value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(field(), value);
    field().dispatchEvent(new Event("input", { bubbles: true }));
  });
}
function key(k: string, init: KeyboardEventInit = {}, target: EventTarget = field()) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...init }));
  });
}

beforeEach(async () => {
  useTemplateStore.setState({ templates, loaded: true, loadedAt: Date.now(), loading: false });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  await act(async () =>
    root.render(
      <MemoryRouter>
        <SpotlightSearch />
        <Routes>
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>,
    ),
  );
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("SpotlightSearch", () => {
  it("Ctrl+K and Cmd+K focus the field and open the category chips", async () => {
    key("k", { ctrlKey: true }, window);
    expect(document.activeElement).toBe(field());
    expect(host.textContent).toContain("快捷分类");
    const chips = ["学习练习", "益智游戏", "手工美劳", "知识卡片", "故事绘本", "亲子互动"].map(buttonText);
    expect(chips.every(Boolean)).toBe(true);
    await act(async () => buttonText("益智游戏").click());
    expect($('[data-testid="where"]')?.textContent).toBe("/category/puzzle");
    expect(host.textContent).not.toContain("快捷分类");
    key("K", { metaKey: true }, window);
    expect(host.textContent).toContain("快捷分类");
  });

  it("lists available templates; planned ones only when asked, never status 0", () => {
    act(() => field().focus());
    type("迷宫");
    expect(options().map((o) => o.textContent)).toEqual(["趣味迷宫开发中"]);
    expect(host.textContent).toContain("模板 (1)");
    const wipBox = [...host.querySelectorAll('input[type="checkbox"]')][0] as HTMLInputElement;
    act(() => wipBox.click());
    expect(options().map((o) => o.querySelector("mark")?.textContent)).toEqual(["迷宫", "迷宫"]);
    expect(options()[1].textContent).toContain("立体迷宫");
    expect(options()[1].textContent).toContain("开发中");
  });

  it("arrows stop at the ends, Enter on a template that cannot open shows the toast", () => {
    act(() => field().focus());
    type("迷宫");
    act(() => ([...host.querySelectorAll('input[type="checkbox"]')][0] as HTMLInputElement).click());
    const active = () => options().findIndex((o) => o.getAttribute("aria-selected") === "true");
    expect(active()).toBe(0);
    key("ArrowDown");
    key("ArrowDown");
    expect(active()).toBe(1);
    key("ArrowUp");
    key("ArrowUp");
    expect(active()).toBe(0);
    key("Enter");
    expect(document.body.textContent).toContain("该功能开发中，敬请期待 ✨");
    expect(console.info).toHaveBeenCalledWith("[spotlight] template_wip code=%s", "not-built-yet");
    expect(options()).toHaveLength(2);
  });

  it("no results offers the planned ones and the wish link", async () => {
    act(() => field().focus());
    type("立体");
    expect(host.textContent).toContain("没找到「立体」相关的模板");
    key("Enter"); // nothing to choose
    await act(async () => buttonText("也显示规划中").click());
    expect(options().map((o) => o.textContent)).toEqual(["立体迷宫开发中"]);
    type("不存在");
    await act(async () => buttonText("告诉我们你想要的模板 →").click());
    expect($('[data-testid="where"]')?.textContent).toBe("/profile");
  });

  it("matches by category name with its note, and by tag", () => {
    act(() => field().focus());
    type("学习");
    expect(options().map((o) => o.textContent)).toEqual(["描红开发中分类 · 学习练习练字"]);
  });

  it("Escape empties the text first, then leaves the field and closes the panel", () => {
    act(() => field().focus());
    type("迷宫");
    key("Escape");
    expect(field().value).toBe("");
    expect(host.textContent).toContain("快捷分类");
    key("Escape");
    expect(document.activeElement).not.toBe(field());
    expect(host.textContent).not.toContain("快捷分类");
  });

  it("a pointer press outside closes the panel", () => {
    act(() => field().focus());
    expect(host.textContent).toContain("快捷分类");
    act(() => {
      document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    });
    expect(host.textContent).not.toContain("快捷分类");
  });

  it("says it is loading while the catalogue never loaded", () => {
    act(() => useTemplateStore.setState({ templates: [], loaded: false }));
    act(() => field().focus());
    expect(host.textContent).toContain("正在加载模板…");
    type("迷宫");
    expect(host.textContent).not.toContain("没找到");
    expect(host.textContent).toContain("正在加载模板…");
  });
});

describe("highlightMatch", () => {
  it.each([
    ["趣味迷宫", "迷宫", "迷宫"],
    ["ABC Cards", " abc ", "ABC"],
    ["趣味迷宫", "数学", null],
    ["趣味迷宫", "  ", null],
  ])("%s / %j marks %s", async (title, query, marked) => {
    const box = document.createElement("div");
    const r = createRoot(box);
    await act(async () => r.render(<>{highlightMatch(title, query)}</>));
    expect(box.textContent).toBe(title);
    expect(box.querySelector("mark")?.textContent ?? null).toBe(marked);
    act(() => r.unmount());
  });
});

describe("searchKeyLabel", () => {
  it.each([
    ["Linux x86_64", "Ctrl+K"],
    ["Win32", "Ctrl+K"],
    ["", "Ctrl+K"],
    ["MacIntel", "⌘K"],
    ["iPhone", "⌘K"],
  ])("%j shows %s", (platform, label) => {
    expect(searchKeyLabel(platform)).toBe(label);
  });
});
