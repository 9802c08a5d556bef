// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { show, chip, chips, type PanelParams } from "./panelProbe";
import { describe, expect, it } from "vitest";
import { matchingDefaults, MatchingParamsPanel, matchingTopics } from "./matching";
import { numberTrailDefaults, NumberTrailParamsPanel, numberTrailTopics } from "./numberTrail";
import { peekabooDefaults, PeekabooParamsPanel, peekabooTopics } from "./peekaboo";
import { whoHidItDefaults, WhoHidItParamsPanel, whoHidItTopics } from "./whoHidIt";

usePanelHost();

const topicChips = (topics: readonly { label: string }[]) => ["随机混合", ...topics.map((t) => t.label)];

const panels = [
  ["matching", MatchingParamsPanel, matchingDefaults, topicChips(matchingTopics), ["彩色相同", "影子配对", "4", "5", "6", "7", "8"], "4 页 / 最多 10 页", "共 4 页 × 5 对 / 页 = 20 对", "昆虫"],
  ["number-trail", NumberTrailParamsPanel, numberTrailDefaults, topicChips(numberTrailTopics), ["1 → 3", "1 → 4", "1 → 5", "1 → 6", "4 题", "6 题", "9 题"], "4 页", "共 4 页 × 6 题 / 页 = 24 题", "花草"],
  ["peekaboo", PeekabooParamsPanel, peekabooDefaults, topicChips(peekabooTopics), ["4", "6", "8"], "4 页 / 最多 26 页", "共 4 页 × 6 对 / 页 = 24 对", "小虫虫"],
  ["who-hid-it", WhoHidItParamsPanel, whoHidItDefaults, topicChips(whoHidItTopics), [], "2 页 / 最多 10 页", "共 2 页 × 4 题 / 页 = 8 题", "花朵"],
] as const;

describe.each(panels)("%s panel", (_code, Panel, defaults, topics, own, slider, caption, someTopic) => {
  it("offers its own topics, its chips, the page slider with caption and the paper toggle", () => {
    show(Panel, { ...defaults });
    expect(chips()).toEqual([...topics, ...own]);
    expect(host.textContent).toContain(slider);
    expect(host.textContent).toContain(caption);
    expect(host.textContent).toContain("关掉则用纯白底，更省墨");
  });

  it("a topic chip changes only the topic; the slider stores the count", () => {
    const onChange = show(Panel, { ...defaults, seed: 55 });
    act(() => chip(someTopic).click());
    const picked = onChange.mock.calls.at(-1)![0];
    expect(Object.keys(picked).filter((k) => picked[k] !== (defaults as PanelParams)[k] && k !== "seed")).toEqual(["topic"]);
    const range = host.querySelector('input[type="range"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(range, "1");
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(onChange.mock.calls.at(-1)![0]).toEqual({ ...defaults, seed: 55, count: 1 });
  });
});

describe("own-topic panels", () => {
  it("peekaboo writes a count above the topic's limit back as the limit", () => {
    const onChange = show(PeekabooParamsPanel, { ...peekabooDefaults, topic: "small-pets", pairs: 8, count: 4 });
    expect(onChange).toHaveBeenCalledWith({ ...peekabooDefaults, topic: "small-pets", pairs: 8, count: 1 });
    expect(host.textContent).toContain("1 页 / 最多 1 页");
  });

  it("matching says when a topic's shadows are too alike to be matched", () => {
    show(MatchingParamsPanel, { ...matchingDefaults, topic: "emotions", mode: "shadow" });
    expect(host.textContent).toContain("影子太像");
    act(() => root.render(<MatchingParamsPanel params={{ ...matchingDefaults, topic: "birds", mode: "shadow" }} onChange={() => {}} />));
    expect(host.textContent).not.toContain("影子太像");
  });

  it("number trail's example toggle stores its field", () => {
    const onChange = show(NumberTrailParamsPanel, { ...numberTrailDefaults });
    const toggle = [...host.querySelectorAll('input[type="checkbox"]')][0] as HTMLInputElement;
    expect(host.textContent).toContain("第一题画示范");
    act(() => toggle.click());
    expect(onChange.mock.calls.at(-1)![0]).toEqual({ ...numberTrailDefaults, showFirstAsExample: false });
  });
});
