// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { arithmeticDefaults, ArithmeticParamsPanel, dottedToday, type ArithmeticParams } from "./arithmetic";

usePanelHost();

function show(params: ArithmeticParams) {
  const onChange = vi.fn<(p: ArithmeticParams) => void>();
  act(() => root.render(<ArithmeticParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};

const byText = (text: string) => {
  const el = [...host.querySelectorAll("button, label")].find((e) => e.textContent?.includes(text));
  if (!el) throw new Error(`no control with ${text}`);
  return el as HTMLElement;
};

const start: ArithmeticParams = { ...arithmeticDefaults, seed: 4242, childName: "小明", pages: 7 };

describe("ArithmeticParamsPanel", () => {
  it.each([
    ["困难", { difficulty: "hard" }],
    ["两步混合", { structure: "twoStep" }],
    ["混合", { blankMode: "mixed" }],
  ] as const)("the chip %s changes only its field", (label, patch) => {
    const onChange = show(start);
    act(() => chip(label).click());
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, ...patch });
  });

  it("applies a preset keeping pages, name and seed", () => {
    const onChange = show(start);
    act(() => byText("三年级·有余数除法").click());
    expect(onChange.mock.calls[0]![0]).toEqual({
      ...start,
      difficulty: "hard",
      ops: ["/"],
      perPage: 20,
      blankMode: "classic",
      structure: "single",
      divRemainder: true,
    });
    expect(host.textContent).toContain("已选用 ✓");
  });

  it("never removes the last operator and appends a new one at the end", () => {
    const onChange = show({ ...start, ops: ["-"] });
    const box = (label: string) => byText(label).querySelector("input")!;
    act(() => box("减法 −").click());
    act(() => box("加法 +").click());
    expect(onChange.mock.calls.map((c) => c[0].ops)).toEqual([["-"], ["-", "+"]]);
  });

  it("cuts the name to 12 characters and shows it in the hint", () => {
    const onChange = show({ ...start, childName: "" });
    expect(host.textContent).toContain(`「小荷 的口算练习 · ${dottedToday()}」`);
    const input = host.querySelector('input[placeholder="小荷"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(input, "一二三四五六七八九十甲乙丙丁");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, childName: "一二三四五六七八九十甲乙" });
  });

  it("offers the remainder switch only for single-step division", () => {
    show(start);
    const hint = "a ÷ b = 商 … 余数（三年级重点）";
    expect(host.textContent).not.toContain(hint);
    show({ ...start, ops: ["+", "/"] });
    expect(host.textContent).toContain(hint);
    show({ ...start, ops: ["/"], structure: "twoStep" });
    expect(host.textContent).not.toContain(hint);
    expect(host.textContent).toContain("两步暂不含除法");
    expect(() => chip("经典")).toThrow();
  });

  it("moves the page slider and shows the page-count caption", () => {
    const onChange = show(start);
    expect(host.textContent).toContain("共 7 页 × 20 题 / 页 = 140 题");
    const sliders = host.querySelectorAll('input[type="range"]');
    const pages = sliders[1] as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(pages, "12");
      pages.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, pages: 12 });
  });

  it("switches the decoration off through its toggle", () => {
    const onChange = show(start);
    const toggle = byText("童趣装饰").querySelector('input[type="checkbox"]') as HTMLInputElement;
    expect(toggle.checked).toBe(true);
    act(() => toggle.click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, decorate: false });
  });
});
