// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { dottedToday } from "./arithmetic";
import { wordSumDiffDefaults, WordSumDiffParamsPanel, type WordSumDiffParams } from "./wordSumDiff";

usePanelHost();

function show(params: WordSumDiffParams) {
  const onChange = vi.fn<(p: WordSumDiffParams) => void>();
  act(() => root.render(<WordSumDiffParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
function type(input: HTMLInputElement, value: string) {
  act(() => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

const start: WordSumDiffParams = { ...wordSumDiffDefaults, seed: 77, pages: 4 };

describe("WordSumDiffParamsPanel", () => {
  it("shows three difficulty chips with their ranges and the method note", () => {
    const onChange = show(start);
    const chips = [...host.querySelectorAll("button[aria-pressed]")];
    expect(chips.map((c) => c.textContent)).toEqual(["简单和≤20", "中等和≤100", "挑战和≤200"]);
    expect(chips.map((c) => c.getAttribute("aria-pressed"))).toEqual(["false", "true", "false"]);
    expect(host.textContent).toContain("先求少的：(和 − 差) ÷ 2；再求多的：少的 + 差。三年级思维训练经典题型。");
    act(() => (chips[2] as HTMLElement).click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, difficulty: "hard" });
  });

  it("cuts the name to 12 characters and shows it in the hint", () => {
    const onChange = show(start);
    expect(host.textContent).toContain(`「小荷 的和差问题 · ${dottedToday()}」`);
    type(host.querySelector('input[placeholder="小荷"]') as HTMLInputElement, "一二三四五六七八九十甲乙丙");
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, childName: "一二三四五六七八九十甲乙" });
    show({ ...start, childName: "小明" });
    expect(host.textContent).toContain("「小明 的和差问题 · ");
  });

  it("moves the problem and page sliders within their ranges, with the caption", () => {
    const onChange = show(start);
    const [perPage, pages] = [...host.querySelectorAll('input[type="range"]')] as HTMLInputElement[];
    expect([perPage!.min, perPage!.max, pages!.min, pages!.max]).toEqual(["3", "8", "1", "20"]);
    expect(host.textContent).toContain("5 题");
    expect(host.textContent).toContain("共 4 页 × 5 题 / 页 = 20 题");
    type(perPage!, "7");
    type(pages!, "9");
    expect(onChange.mock.calls.map((c) => c[0])).toEqual([{ ...start, perPage: 7 }, { ...start, pages: 9 }]);
  });

  it("switches the decoration off through its toggle", () => {
    const onChange = show(start);
    const label = [...host.querySelectorAll("label")].find((l) => l.textContent?.includes("童趣装饰"))!;
    expect(label.textContent).toContain("背景色 + emoji 边框（首次生成需联网拉取，关闭走极简版）");
    act(() => (label.querySelector('input[type="checkbox"]') as HTMLInputElement).click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, decorate: false });
  });
});
