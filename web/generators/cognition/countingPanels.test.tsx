// @vitest-environment jsdom
import { act } from "react";
import { host, usePanelHost } from "../panelHost";
import { show, chip, chips, labels, type PanelParams } from "./panelProbe";
import { describe, expect, it } from "vitest";
import { countTopicLabels, countTopicKeys } from "../../framework/countTopics";
import { matchByQuantityDefaults, MatchByQuantityParamsPanel } from "./matchByQuantity";
import { eyeCountDefaults, EyeCountParamsPanel } from "./eyeCount";
import { dotQuantityMatchDefaults, DotQuantityMatchParamsPanel } from "./dotQuantityMatch";
import { numberGridDefaults, NumberGridParamsPanel } from "./numberGrid";

usePanelHost();


const topicChips = ["随机混合", ...countTopicKeys.map((k) => countTopicLabels[k]!)];

const panels = [
  ["match-by-quantity", MatchByQuantityParamsPanel, matchByQuantityDefaults, ["4 行", "5 行", "6 行", "1~5", "1~7", "1~9"], ["主题", "每页行数", "数量上限", "页数", "奶油纸面"], "2 页 / 最多 2 页", "共 2 页 × 5 行 / 页 = 10 行"],
  ["eye-count", EyeCountParamsPanel, eyeCountDefaults, ["6 行", "8 行", "10 行", "1~5", "1~7", "1~9"], ["主题", "每页行数", "数量上限", "页数", "奶油纸面"], "4 页 / 最多 124 页", "共 4 页 × 8 题 / 页 = 32 题"],
  ["dot-quantity-match", DotQuantityMatchParamsPanel, dotQuantityMatchDefaults, ["4 行", "5 行", "6 行", "1~6", "1~9"], ["主题", "每页行数", "数量上限", "页数", "奶油纸面"], "4 页 / 最多 198 页", "共 4 页 × 5 行 / 页 = 20 行"],
  ["number-grid", NumberGridParamsPanel, numberGridDefaults, ["1 - 25", "26 - 50", "51 - 75", "76 - 100", "6 个", "8 个", "10 个"], ["主题", "数字范围", "图标数量", "页数", "奶油纸面"], "4 页 / 最多 10 页", "共 4 页（每页 1 个个网格）"],
] as const;

describe.each(panels)("%s panel", (_code, Panel, defaults, ownChips, sections, slider, caption) => {
  it("offers the topic chips, its own chips, the slider with its limit and the paper toggle", () => {
    show(Panel, { ...defaults });
    expect(chips()).toEqual([...topicChips, ...ownChips]);
    expect(labels()).toEqual(sections);
    expect(host.textContent).toContain(slider);
    expect(host.textContent).toContain(caption);
    expect(host.textContent).toContain("关掉则用纯白底，更省墨");
  });

  it("a chip changes only its field; the slider stores the count", () => {
    const onChange = show(Panel, { ...defaults, seed: 77 });
    act(() => chip("宠物伙伴").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...defaults, seed: 77, topic: "pets" });
    act(() => chip(ownChips[ownChips.length - 1]!).click());
    const changed = onChange.mock.calls[1]![0];
    expect(Object.keys(changed).filter((k) => changed[k] !== (defaults as PanelParams)[k]).length).toBe(2);
    const range = host.querySelector('input[type="range"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(range, "1");
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[2]![0]).toEqual({ ...defaults, seed: 77, count: 1 });
    const toggle = host.querySelector('input[type="checkbox"]') as HTMLInputElement;
    act(() => toggle.click());
    expect(onChange.mock.calls[3]![0]).toEqual({ ...defaults, seed: 77, decorate: false });
  });
});
