// @vitest-environment jsdom
import { act } from "react";
import { host, usePanelHost } from "../panelHost";
import { show, chip, chips } from "./panelProbe";
import { describe, expect, it } from "vitest";
import { countTopicLabels, countTopicKeys } from "../../framework/countTopics";
import { gridMergeDefaults, GridMergeParamsPanel } from "./gridMerge";
import { visualTracingDefaults, VisualTracingParamsPanel } from "./visualTracing";
import { pictureMemoryDefaults, PictureMemoryParamsPanel } from "./pictureMemory";

usePanelHost();

const sliders = () => [...host.querySelectorAll("input[type=range]")] as HTMLInputElement[];
const topicChips = ["随机混合", ...countTopicKeys.map((k) => countTopicLabels[k]!)];

function slide(input: HTMLInputElement, value: number) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, String(value));
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("grid-merge panel", () => {
  it("topic, five colours, rows; the page block names its end and shows the stored count", () => {
    const onChange = show(GridMergeParamsPanel, { ...gridMergeDefaults });
    expect(chips()).toEqual([...topicChips, "橙色", "蓝色", "紫色", "绿色", "粉色", "4 行", "5 行", "6 行"]);
    expect(host.textContent).toContain("页数 / 最多20页");
    expect(host.textContent).toContain("4 页");
    act(() => chip("紫色").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ color: "purple" }));
    show(GridMergeParamsPanel, { ...gridMergeDefaults, rows: 4, count: 19 });
    expect(host.textContent).toContain("页数 / 最多16页");
    expect(host.textContent).toContain("19 页");
    expect(sliders()[0]!.max).toBe("16");
    expect(sliders()[0]!.value).toBe("16");
  });
});

describe("visual-tracing panel", () => {
  it("layout and pair chips; the slider ends at 10 for random and at the pool's limit for a topic", () => {
    const onChange = show(VisualTracingParamsPanel, { ...visualTracingDefaults });
    expect(chips()).toEqual([...topicChips, "上下排", "圆周排", "4 对", "5 对", "6 对"]);
    expect(host.textContent).toContain("4 页 / 最多 10 页");
    expect(host.textContent).toContain("共 4 页 × 5 对 / 页 = 20 对");
    act(() => chip("圆周排").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ layout: "circular" }));
    show(VisualTracingParamsPanel, { ...visualTracingDefaults, topic: countTopicKeys[0]!, itemCount: 6, count: 9 });
    expect(sliders()[0]!.max).not.toBe("10");
  });
});

describe("picture-memory panel", () => {
  it("recall shows the distractor slider and its hint; missing hides the slider", () => {
    const onChange = show(PictureMemoryParamsPanel, { ...pictureMemoryDefaults });
    expect(chips()).toEqual([...topicChips, "回忆圈出", "找缺失"]);
    expect(host.textContent).toContain("题图主题");
    expect(host.textContent).toContain("盖住后，从一堆图里圈出刚才见过的。");
    expect(host.textContent).toContain("5 个");
    expect(host.textContent).toContain("干扰数量");
    expect(sliders().map((s) => [s.min, s.max])).toEqual([
      ["3", "7"],
      ["2", "5"],
      ["1", "10"],
    ]);
    slide(sliders()[0]!, 7);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ memorizeCount: 7 }));
    show(PictureMemoryParamsPanel, { ...pictureMemoryDefaults, mode: "missing" });
    expect(host.textContent).toContain("盖住后，找出下面少了哪一个图。");
    expect(host.textContent).not.toContain("干扰数量");
    expect(sliders()).toHaveLength(2);
  });
});
