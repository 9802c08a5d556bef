// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { countTopicKeys, countTopicLabels } from "../../framework/countTopics";
import { numberBondsDefaults, numberBondsGenerator, NumberBondsParamsPanel, type NumberBondsParams } from "./numberBonds";

usePanelHost();

function show(params: NumberBondsParams) {
  const onChange = vi.fn<(p: NumberBondsParams) => void>();
  act(() => root.render(<NumberBondsParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

const chips = () => [...host.querySelectorAll("button[aria-pressed]")].map((e) => e.firstElementChild?.textContent ?? "");
const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};
const labels = () => [...host.querySelectorAll("div.mb-2, span.text-xs.font-medium, span.text-sm.font-medium")].map((e) => e.textContent);

describe("number-bonds panel", () => {
  it("offers topics, kinds, ranges with their hint, bonds per page, the limited slider and the paper toggle", () => {
    show({ ...numberBondsDefaults, count: 9 });
    expect(chips()).toEqual([
      "随机混合",
      ...countTopicKeys.map((k) => countTopicLabels[k]!),
      "图片版（数图分组）",
      "纯数字（凑十法）",
      "10 以内",
      "11–20",
      "4 题",
      "6 题",
    ]);
    expect(labels()).toEqual(["主题", "题型", "数值范围", "每页题数", "页数", "奶油纸面"]);
    expect(host.textContent).toContain("图片版只支持 10 以内（图太多挤不下）");
    expect(host.textContent).toContain("4 页 / 最多 4 页");
    expect(host.textContent).toContain("共 4 页 × 4 题 / 页 = 16 题");
    expect(host.textContent).toContain("关掉则用纯白底，更省墨");
  });

  it.each([
    [{ mode: "numeric", range: 20 }, "重点训练凑十法 / 破十法（11-20）"],
    [{ mode: "numeric", range: 10 }, "10 以内的分解组合"],
  ] as const)("hint for %j", (patch, hint) => {
    show({ ...numberBondsDefaults, ...patch });
    expect(host.textContent).toContain(hint);
  });

  it("keeps kind and range consistent; other chips and the slider change their own field", () => {
    const onChange = show({ ...numberBondsDefaults, mode: "numeric", range: 20, seed: 8 });
    act(() => chip("图片版（数图分组）").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...numberBondsDefaults, seed: 8 });
    const fromPictures = show({ ...numberBondsDefaults, seed: 8 });
    act(() => chip("11–20").click());
    expect(fromPictures.mock.calls[0]![0]).toEqual({ ...numberBondsDefaults, seed: 8, mode: "numeric", range: 20 });
    act(() => chip("纯数字（凑十法）").click());
    expect(fromPictures.mock.calls[1]![0]).toEqual({ ...numberBondsDefaults, seed: 8, mode: "numeric" });
    act(() => chip("6 题").click());
    expect(fromPictures.mock.calls[2]![0]).toEqual({ ...numberBondsDefaults, seed: 8, itemsPerPage: 6 });
    const range = host.querySelector('input[type="range"]') as HTMLInputElement;
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setValue.call(range, "2");
      range.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(fromPictures.mock.calls[3]![0]).toEqual({ ...numberBondsDefaults, seed: 8, count: 2 });
  });

  it("shows the pages the document makes, for every count and bonds per page", () => {
    for (const topic of ["random", "fruits"]) {
      for (const itemsPerPage of [4, 6]) {
        for (const count of [1, 3, 4, 9, 30]) {
          const p = { ...numberBondsDefaults, topic, itemsPerPage, count };
          show(p);
          const pages = numberBondsGenerator.getPageCount(p);
          expect(host.textContent, `${topic} ${itemsPerPage} ${count}`).toContain(`${pages} 页 / 最多`);
          expect(host.textContent).toContain(`共 ${pages} 页 × ${itemsPerPage} 题 / 页`);
        }
      }
    }
  });
});
