// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { pinyinDefaults, PinyinParamsPanel, type PinyinParams } from "./pinyin";

usePanelHost();

function show(params: PinyinParams) {
  const onChange = vi.fn<(p: PinyinParams) => void>();
  act(() => root.render(<PinyinParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const button = (text: string) => {
  const el = [...host.querySelectorAll("button")].find((e) => e.textContent === text || e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no button ${text}`);
  return el as HTMLElement;
};
const ranges = () => [...host.querySelectorAll<HTMLInputElement>("input[type=range]")];

const start: PinyinParams = { ...pinyinDefaults, seed: 42, childName: "小明", decorate: false };

describe("PinyinParamsPanel", () => {
  it("a preset applies its fields over the current params", () => {
    const onChange = show(start);
    act(() => button("声母描红应用 →").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, type: "trace", set: "initials", rows: 6, cols: 5, pages: 4 });
  });

  it("trace: four set chips with the set size, rows 3 to 6 and cells 4 to 8, and the page caption", () => {
    show({ ...start, set: "finals_complex", pages: 3 });
    expect(host.textContent).toContain("题集 （18 个）");
    for (const label of ["声母", "单韵母", "复韵母", "整体认读"]) expect(button(label)).toBeTruthy();
    expect(host.textContent).not.toContain("常见音节");
    expect(ranges().map((r) => [r.min, r.max, r.matches(":disabled")])).toEqual([
      ["3", "6", false],
      ["4", "8", false],
      ["1", "20", false],
    ]);
    expect(host.textContent).toContain("共 3 页");
    expect(host.querySelector("[data-testid=pinyin-distinct]")).toBeNull();
  });

  it("says when the set repeats before the pages asked for, and the caption counts the distinct ones", () => {
    show({ ...start, pages: 20 });
    expect(host.textContent).toContain("共 1 页");
    expect(host.querySelector("[data-testid=pinyin-distinct]")?.textContent).toContain("只排得出 1 页不重复的内容");
  });

  it("tone: only the common syllables, rows up to 8, the column slider fixed at 4 and disabled", () => {
    show({ ...start, type: "tone", set: "common_chars", rows: 8 });
    expect(host.textContent).toContain("四声标注用常见音节（70 个），seed 决定本次选哪些");
    expect(host.textContent).toContain("列数");
    expect(ranges().map((r) => [r.min, r.max, r.value, r.matches(":disabled")])).toEqual([
      ["3", "8", "8", false],
      ["4", "4", "4", true],
      ["1", "20", "1", false],
    ]);
  });

  it("picture: category, per-page and hint chips with the strategy line; no set or row sliders", () => {
    const onChange = show({ ...start, type: "picture" });
    expect(host.textContent).toContain("（共 344 个词组）");
    expect(host.textContent).toContain("每字预填首字母（l_、xi__、b_）· 一年级标配");
    expect(ranges()).toHaveLength(1);
    act(() => button("韵母").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, type: "picture", pictureHint: "final" });
    act(() => button("12 张 / 页（3×4）").click());
    expect(onChange.mock.calls[1]![0]).toEqual({ ...start, type: "picture", picturePerPage: 12 });
  });

  it("the name field cuts to 12 characters and the paper toggle flips decorate", () => {
    const onChange = show(start);
    const input = host.querySelector<HTMLInputElement>("input:not([type])")!;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(input, "一二三四五六七八九十十一十二");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[0]![0].childName).toBe("一二三四五六七八九十十一");
    act(() => host.querySelector<HTMLInputElement>("input[type=checkbox]")!.click());
    expect(onChange.mock.calls[1]![0]).toEqual({ ...start, decorate: true });
  });
});
