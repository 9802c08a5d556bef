// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { dottedToday } from "./arithmetic";
import { gradeWorksheetDefaults, GradeWorksheetParamsPanel, type GradeWorksheetParams } from "./gradeWorksheet";

usePanelHost();

function show(params: GradeWorksheetParams) {
  const onChange = vi.fn<(p: GradeWorksheetParams) => void>();
  act(() => root.render(<GradeWorksheetParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};

const start: GradeWorksheetParams = { ...gradeWorksheetDefaults, seed: 31, childName: "小明", sets: 2 };

describe("GradeWorksheetParamsPanel", () => {
  it.each([
    ["三年级", { grade: 3 }],
    ["下学期", { semester: "down" }],
    ["难", { tier: "hard" }],
  ] as const)("the chip %s changes only its field", (label, patch) => {
    const onChange = show(start);
    act(() => chip(label).click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, ...patch });
  });

  it("shows the tier's hint, mix line and the page estimate of the params", () => {
    show(start);
    expect(host.textContent).toContain("基础巩固 · 计算为主 + 一步应用");
    expect(host.textContent).toContain("每份卷 20 题 · 配比：计算 14 + 应用 6");
    expect(host.textContent).toContain("共 2 份 × 20 题，约 4 页（每份不同题）");
    expect(host.textContent).not.toContain("思维题单独成区");
    show({ ...start, tier: "hard", sets: 3 });
    expect(host.textContent).toContain("计算 4 + 应用 8 + 思维 8 · 思维题单独成区");
    expect(host.textContent).toContain("共 3 份 × 20 题，约 12 页");
  });

  it("a stored value out of range shows clamped", () => {
    show({ ...start, sets: 40, tier: "nope" as never });
    expect(host.textContent).toContain("6 份");
    expect(chip("简单").getAttribute("aria-pressed")).toBe("true");
  });

  it("names the title in the hint and moves the sets slider", () => {
    const onChange = show({ ...start, childName: "" });
    expect(host.textContent).toContain(`「小荷 的数学练习卷 · ${dottedToday()}」`);
    const slider = host.querySelector('input[type="range"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(slider, "5");
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, childName: "", sets: 5 });
  });
});
