// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { spotDiffDefaults, SpotDiffParamsPanel, type SpotDiffParams } from "./spotDiff";

usePanelHost();

function show(params: SpotDiffParams) {
  const onChange = vi.fn<(p: SpotDiffParams) => void>();
  act(() => root.render(<SpotDiffParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const chips = () => [...host.querySelectorAll("button[aria-pressed]")] as HTMLElement[];

describe("SpotDiffParamsPanel", () => {
  it("five level chips with their difference counts, the chosen one pressed", () => {
    show({ ...spotDiffDefaults, difficulty: "hard" });
    expect(chips().map((c) => `${c.firstElementChild?.textContent}/${c.lastElementChild?.textContent}`)).toEqual([
      "入门/3 处", "简单/5 处", "中等/8 处", "困难/10 处", "专家/12 处",
    ]);
    expect(chips().map((c) => c.getAttribute("aria-pressed"))).toEqual(["false", "false", "false", "true", "false"]);
    const text = host.textContent!;
    const order = ["难度", "页数", "每页一个独立场景（10 种主题随机抽），父母可点底部「答案版」按钮看红圈标注", "奶油纸面", "关掉则用纯白底，更省墨"].map((t) => text.indexOf(t));
    expect(order.every((k, i) => k >= 0 && (i === 0 || k > order[i - 1]!))).toBe(true);
  });

  it("chips, slider and toggle report their values; a stored count beyond the range shows clamped", () => {
    const onChange = show({ ...spotDiffDefaults, count: 40 });
    expect(host.textContent).toContain("15 页");
    act(() => chips()[0]!.click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ difficulty: "starter" }));
    const slider = host.querySelector('input[type="range"]') as HTMLInputElement;
    expect([slider.min, slider.max]).toEqual(["1", "15"]);
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(slider, "7");
      slider.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ count: 7 }));
    act(() => (host.querySelector('input[type="checkbox"]') as HTMLInputElement).click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ decorate: false }));
  });
});
