// @vitest-environment jsdom
import { act } from "react";
import { host, usePanelHost } from "../panelHost";
import { show, chip, chips } from "./panelProbe";
import { describe, expect, it } from "vitest";
import { countTopicKeys, countTopicLabels, pickCountTopic } from "../../framework/countTopics";
import { spotExtraDefaults, SpotExtraParamsPanel } from "./spotExtra";
import { oddOneOutDefaults, OddOneOutParamsPanel, oddOneOutTopicLabel } from "./oddOneOut";
import { crossOutDefaults, CrossOutParamsPanel } from "./crossOut";
import { circleTargetDefaults, CircleTargetParamsPanel } from "./circleTarget";

usePanelHost();


const topics = ["随机混合", ...countTopicKeys.map((k) => countTopicLabels[k]!)];
const spotLimit = Math.ceil(pickCountTopic(7919 * 37, "random").pool.length / 24);
const crossLimit = Math.ceil(pickCountTopic(7919, "random").pool.length / 4);

describe("attention panels", () => {
  it.each([
    ["spot-extra", SpotExtraParamsPanel, spotExtraDefaults, [...topics, "左 4 / 右 5", "左 5 / 右 6", "左 6 / 右 7", "3 行", "4 行"], `/ 最多 ${spotLimit} 页`],
    ["odd-one-out", OddOneOutParamsPanel, oddOneOutDefaults, ["随机混合", ...countTopicKeys.map(oddOneOutTopicLabel), "5 个", "6 个", "4 行", "5 行", "6 行"], "4 页 / 最多 44 页"],
    ["cross-out", CrossOutParamsPanel, crossOutDefaults, [...topics, "5×6 (30 格)", "6×7 (42 格)", "7×8 (56 格)", "3 种", "4 种", "5 种", "划掉 1 种", "划掉 2 种"], `/ 最多 ${crossLimit} 页`],
    ["circle-target", CircleTargetParamsPanel, circleTargetDefaults, [...topics, "2 组 / 页", "4 组 / 页", "6 组 / 页"], "4 页 / 最多 4 页"],
  ] as const)("%s offers its chips and the page limit", (_code, Panel, defaults, want, slider) => {
    show(Panel, { ...defaults });
    expect(chips()).toEqual(want);
    expect(host.textContent).toContain(slider);
    expect(host.textContent).toContain("关掉则用纯白底，更省墨");
  });

  it("odd-one-out writes a count above its limit back as the limit", () => {
    const onChange = show(OddOneOutParamsPanel, { ...oddOneOutDefaults, topic: "fruits", groupSize: 6, rows: 6, count: 9 });
    expect(onChange).toHaveBeenCalledWith({ ...oddOneOutDefaults, topic: "fruits", groupSize: 6, rows: 6, count: 2 });
    const quiet = show(OddOneOutParamsPanel, { ...oddOneOutDefaults });
    expect(quiet).not.toHaveBeenCalled();
  });

  it("circle-target: second chip line and the topic hint follow the choice", () => {
    const onChange = show(CircleTargetParamsPanel, { ...circleTargetDefaults });
    for (const t of ["5 目标 / 10 图", "4 目标 / 8 图", "3 目标 / 6 图", "每组随机选不同主题，一页里能混搭水果/动物/交通工具…", "共 4 页 × 16 目标 / 页 = 64 目标"]) expect(host.textContent).toContain(t);
    act(() => chip("6 组 / 页").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...circleTargetDefaults, groupsPerPage: 6 });
    show(CircleTargetParamsPanel, { ...circleTargetDefaults, topic: "fruits" });
    expect(host.textContent).toContain("所有组都用同一主题，名单不同但物种范围相同");
  });
});
