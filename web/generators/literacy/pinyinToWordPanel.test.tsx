// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { pinyinToWordDefaults, PinyinToWordParamsPanel, type PinyinToWordParams } from "./pinyinToWord";

usePanelHost();

function show(params: PinyinToWordParams) {
  const onChange = vi.fn<(p: PinyinToWordParams) => void>();
  act(() => root.render(<PinyinToWordParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const ranges = () => [...host.querySelectorAll<HTMLInputElement>("input[type=range]")];
const start: PinyinToWordParams = { ...pinyinToWordDefaults, seed: 77, childName: "小明" };

describe("PinyinToWordParamsPanel", () => {
  it("grade chips change only the level; the note names the idioms of grade 3", () => {
    const onChange = show(start);
    expect(host.textContent).toContain("给拼音，孩子在田字格里写汉字。三年级含四字成语。");
    const chip = [...host.querySelectorAll("button")].find((b) => b.textContent === "三年级")!;
    act(() => chip.click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, level: "g3" });
  });

  it("sliders: words 6 to 12 with their marks, pages 1 to 20, and the caption", () => {
    show(start);
    expect(ranges().map((r) => [r.min, r.max, r.value])).toEqual([
      ["6", "12", "9"],
      ["1", "20", "3"],
    ]);
    expect(host.textContent).toContain("9 词");
    expect(host.textContent).toContain("共 3 页 × 9 词 / 页 = 27 词");
    expect(host.querySelector("[data-testid=pinyin-to-word-distinct]")).toBeNull();
  });

  it("counts only the pages that differ and says why", () => {
    show({ ...start, perPage: 10, pages: 20 });
    expect(host.textContent).toContain("共 3 页 × 10 词 / 页 = 30 词");
    expect(host.querySelector("[data-testid=pinyin-to-word-distinct]")?.textContent).toContain("排 3 页后就和第 1 页一样");
  });

  it("stored params out of range show clamped, and the decoration toggle keeps the rest", () => {
    const onChange = show({ ...start, perPage: 30, pages: 0 });
    expect(ranges().map((r) => r.value)).toEqual(["12", "1"]);
    act(() => host.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, perPage: 30, pages: 0, decorate: false });
  });
});
