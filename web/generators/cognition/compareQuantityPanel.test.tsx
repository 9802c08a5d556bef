// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { chip, chips, labels } from "./panelProbe";
import { describe, expect, it, vi } from "vitest";
import { countTopicKeys, countTopicLabels } from "../../framework/countTopics";
import { compareQuantityDefaults, CompareQuantityParamsPanel, type CompareQuantityParams } from "./compareQuantity";

usePanelHost();

function show(params: CompareQuantityParams) {
  const onChange = vi.fn<(p: CompareQuantityParams) => void>();
  act(() => root.render(<CompareQuantityParamsPanel params={params} onChange={onChange} />));
  return onChange;
}


describe("compare-quantity panel", () => {
  it("offers topics, modes, rows, maxima, the limited slider and the paper toggle", () => {
    show({ ...compareQuantityDefaults });
    expect(chips()).toEqual([
      "随机混合",
      ...countTopicKeys.map((k) => countTopicLabels[k]!),
      "圈出多的",
      "圈出少的",
      "4 行",
      "5 行",
      "6 行",
      "1~5",
      "1~7",
      "1~9",
    ]);
    expect(labels()).toEqual(["主题", "玩法", "每页行数", "数量上限", "页数", "奶油纸面"]);
    // Four stored pages, but the smallest pool allows two.
    expect(host.textContent).toContain("2 页 / 最多 2 页");
    expect(host.textContent).toContain("共 2 页 × 5 题 / 页 = 10 题");
    expect(host.textContent).toContain("关掉则用纯白底，更省墨");
  });

  it("a chip changes only its field; the slider stores the count", () => {
    const onChange = show({ ...compareQuantityDefaults, seed: 42 });
    act(() => chip("圈出少的").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...compareQuantityDefaults, seed: 42, mode: "less" });
    act(() => chip("6 行").click());
    expect(onChange.mock.calls[1]![0]).toEqual({ ...compareQuantityDefaults, seed: 42, rows: 6 });
    act(() => chip("1~9").click());
    expect(onChange.mock.calls[2]![0]).toEqual({ ...compareQuantityDefaults, seed: 42, maxCount: 9 });
    const range = host.querySelector('input[type="range"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(range, "1");
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls[3]![0]).toEqual({ ...compareQuantityDefaults, seed: 42, count: 1 });
  });
});
