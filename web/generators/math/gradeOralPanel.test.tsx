// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { gradeOralDefaults, GradeOralParamsPanel, type GradeOralParams } from "./gradeOral";

usePanelHost();

function show(params: GradeOralParams) {
  const onChange = vi.fn<(p: GradeOralParams) => void>();
  act(() => root.render(<GradeOralParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

const start: GradeOralParams = { ...gradeOralDefaults, seed: 12, pages: 3 };

describe("GradeOralParamsPanel", () => {
  it.each([
    ["五年级", { grade: 5 }],
    ["提高", { level: "advanced" }],
    ["基础", { level: "basic" }],
  ] as const)("the chip %s changes only its field", (label, patch) => {
    const onChange = show(start);
    act(() => chip(label).click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, ...patch });
  });

  it("shows the hint of the current grade and level", () => {
    show(start);
    expect(host.textContent).toContain("20 以内加减（含进退位）");
    show({ ...start, grade: 6, level: "advanced" });
    expect(host.textContent).toContain("分数四则混合");
    expect(chip("六年级").getAttribute("aria-pressed")).toBe("true");
  });

  it("steps the items slider by two from 12 to 28 and shows the caption", () => {
    const onChange = show(start);
    const [perPage] = [...host.querySelectorAll('input[type="range"]')] as HTMLInputElement[];
    expect([perPage!.min, perPage!.max, perPage!.step]).toEqual(["12", "28", "2"]);
    act(() => {
      setValue.call(perPage!, "24");
      perPage!.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, perPage: 24 });
    expect(host.textContent).toContain("共 3 页 × 20 题 / 页 = 60 题");
    expect(host.textContent).toContain("背景色 + emoji 边框（关闭走极简版）");
  });
});
