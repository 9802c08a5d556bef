// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { verticalCalcDefaults, VerticalCalcParamsPanel, type VerticalCalcParams } from "./verticalCalc";

usePanelHost();

function show(params: VerticalCalcParams) {
  const onChange = vi.fn<(p: VerticalCalcParams) => void>();
  act(() => root.render(<VerticalCalcParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};
const button = (text: string) => [...host.querySelectorAll("button")].find((e) => e.textContent?.includes(text)) as HTMLElement;
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
const type = (input: HTMLInputElement, value: string) =>
  act(() => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });

const start: VerticalCalcParams = { ...verticalCalcDefaults, seed: 99, pages: 6, childName: "小明" };

describe("VerticalCalcParamsPanel", () => {
  it.each([
    ["减法竖式", { op: "-" }],
    ["乘法竖式", { op: "*" }],
    ["2 位数", { digits: 2 }],
  ] as const)("the chip %s changes only its field", (label, patch) => {
    const onChange = show(start);
    act(() => chip(label).click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, ...patch });
  });

  it("marks the preset in use and applies another keeping the rest", () => {
    const onChange = show(start);
    expect(button("三年级·三位数加减").textContent).toContain("已选用 ✓");
    expect(button("三年级·多位数乘一位").textContent).toContain("应用 →");
    act(() => button("三年级·多位数乘一位").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, op: "*", digits: 3, perPage: 12 });
  });

  it("names the digits for multiplication and notes the one-digit multiplier", () => {
    show(start);
    expect(host.textContent).toContain("操作数位数");
    expect(host.textContent).not.toContain("乘数固定为一位数（2-9）");
    show({ ...start, op: "*" });
    expect(host.textContent).toContain("被乘数位数");
    expect(host.textContent).toContain("乘数固定为一位数（2-9）");
  });

  it("cuts the name to 12 characters; sliders set perPage and pages with the caption", () => {
    const onChange = show(start);
    type(host.querySelector('input[placeholder="小荷"]') as HTMLInputElement, "一二三四五六七八九十甲乙丙丁");
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, childName: "一二三四五六七八九十甲乙" });
    expect(host.textContent).toContain("共 6 页 × 12 题 / 页 = 72 题");
    const [perPage, pages] = [...host.querySelectorAll('input[type="range"]')] as HTMLInputElement[];
    expect([perPage!.min, perPage!.max, pages!.min, pages!.max]).toEqual(["6", "15", "1", "20"]);
    type(perPage!, "15");
    type(pages!, "2");
    expect(onChange.mock.calls.slice(1).map((c) => c[0])).toEqual([{ ...start, perPage: 15 }, { ...start, pages: 2 }]);
  });
});
