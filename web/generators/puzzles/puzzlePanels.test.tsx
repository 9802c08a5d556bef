// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { sudokuDefaults, SudokuParamsPanel, type SudokuParams } from "./sudoku";
import { schulteDefaults, SchulteParamsPanel, type SchulteParams } from "./schulte";
import { stroopDefaults, StroopParamsPanel, type StroopParams } from "./stroop";

usePanelHost();

const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};
const chipSub = (text: string) => chip(text).lastElementChild?.textContent;

function slide(value: number) {
  const slider = host.querySelector('input[type="range"]') as HTMLInputElement;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setValue.call(slider, String(value));
    slider.dispatchEvent(new Event("input", { bubbles: true }));
  });
  return slider;
}

describe("SudokuParamsPanel", () => {
  function show(params: SudokuParams) {
    const onChange = vi.fn<(p: SudokuParams) => void>();
    act(() => root.render(<SudokuParamsPanel params={params} onChange={onChange} />));
    return onChange;
  }

  it("sections in order, size and difficulty chips with their second lines", () => {
    show({ ...sudokuDefaults, size: 6 });
    const text = host.textContent!;
    const order = ["规格", "难度", "页数", "每页题数", "奶油纸面"].map((t) => text.indexOf(t));
    expect(order.every((v, i) => v >= 0 && (i === 0 || v > order[i - 1]!))).toBe(true);
    expect(chipSub("4×4")).toBe("入门 · 3-6 岁");
    expect(chipSub("9×9")).toBe("标准 · 7 岁+");
    expect([chipSub("简单"), chipSub("中等"), chipSub("困难")]).toEqual(["留25格", "留20格", "留15格"]);
    expect(chipSub("4 题/页")).toBe("2×2 排版");
  });

  it("the page slider works in pages and sets count, capped at 40", () => {
    const start = { ...sudokuDefaults, perPage: 4, count: 10, seed: 9 };
    const onChange = show(start);
    const slider = host.querySelector('input[type="range"]') as HTMLInputElement;
    expect([slider.value, slider.max]).toEqual(["3", "10"]);
    expect(host.textContent).toContain("共 3 页 · 10 题（每页 4）");
    slide(10);
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, count: 40 });
    const again = show({ ...start, perPage: 1, count: 40 });
    slide(7);
    expect(again.mock.calls[0]![0]).toEqual({ ...start, perPage: 1, count: 7 });
  });

  it.each([
    [9, 4, "提示：9×9 + 4 题/页 单元格非常小，建议改回 1 题/页"],
    [9, 2, "提示：9×9 + 2 题/页 数字偏小，5 岁以下不建议"],
    [6, 4, "提示：6×6 + 4 题/页 单元格较小，建议 5 岁以上使用"],
    [4, 2, "每题数独独立编号，可剪开发给孩子"],
  ])("size %i with %i per page shows its hint", (size, perPage, hint) => {
    show({ ...sudokuDefaults, size, perPage });
    expect(host.textContent).toContain(hint);
  });

  it("chips change only their field", () => {
    const onChange = show(sudokuDefaults);
    act(() => chip("9×9").click());
    act(() => chip("困难").click());
    act(() => chip("2 题/页").click());
    expect(onChange.mock.calls.map((c) => c[0])).toEqual([
      { ...sudokuDefaults, size: 9 },
      { ...sudokuDefaults, difficulty: "hard" },
      { ...sudokuDefaults, perPage: 2 },
    ]);
  });
});

describe("SchulteParamsPanel", () => {
  it("sizes, the colour-mode note, sets per page and the caption", () => {
    const onChange = vi.fn<(p: SchulteParams) => void>();
    act(() => root.render(<SchulteParamsPanel params={schulteDefaults} onChange={onChange} />));
    expect(host.textContent).toContain("共 4 页 × 2 组 / 页 = 8 组");
    expect(host.textContent).not.toContain("底色只是干扰");
    act(() => chip("6×6 (1-36)").click());
    act(() => chip("3 组").click());
    expect(onChange.mock.calls.map((c) => c[0])).toEqual([
      { ...schulteDefaults, size: 6 },
      { ...schulteDefaults, perPage: 3 },
    ]);
    act(() => root.render(<SchulteParamsPanel params={{ ...schulteDefaults, mode: "color", size: 4 }} onChange={onChange} />));
    expect(host.textContent).toContain("底色只是干扰，任务不变：依然按 1→16 顺序找。");
  });
});

describe("StroopParamsPanel", () => {
  it("mode notes, grid and colour chips, one grid a page", () => {
    const onChange = vi.fn<(p: StroopParams) => void>();
    act(() => root.render(<StroopParamsPanel params={stroopDefaults} onChange={onChange} />));
    expect(host.textContent).toContain("颜色词用冲突墨色印，按墨色圈选 —— 经典抗干扰。");
    expect(host.textContent).toContain("共 4 页（每页 1 个网格）");
    act(() => chip("6×7 (42 格)").click());
    act(() => chip("5 色").click());
    act(() => chip("色块（幼儿）").click());
    slide(9);
    expect(onChange.mock.calls.map((c) => c[0])).toEqual([
      { ...stroopDefaults, grid: "6x7" },
      { ...stroopDefaults, colorCount: 5 },
      { ...stroopDefaults, mode: "block" },
      { ...stroopDefaults, pages: 9 },
    ]);
    act(() => root.render(<StroopParamsPanel params={{ ...stroopDefaults, mode: "block" }} onChange={onChange} />));
    expect(host.textContent).toContain("纯色块按颜色圈选，不识字也能玩。");
  });
});
