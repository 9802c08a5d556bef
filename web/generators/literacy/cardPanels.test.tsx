// @vitest-environment jsdom
import { act, type ReactElement } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { flashcardDefaults, FlashcardParamsPanel, type FlashcardParams } from "./flashcard";
import { measureWordsDefaults, MeasureWordsParamsPanel, type MeasureWordsParams } from "./measureWords";
import { pictureWordsDefaults, PictureWordsParamsPanel, type PictureWordsParams } from "./pictureWords";
import { poemDefaults, PoemParamsPanel } from "./poem75";

usePanelHost();

const render = (el: ReactElement) => act(() => root.render(el));
const button = (text: string) => [...host.querySelectorAll("button")].find((b) => b.textContent?.trim() === text || b.textContent?.startsWith(text))!;
const slider = () => host.querySelector<HTMLInputElement>("input[type=range]")!;

describe("measure words panel", () => {
  it("choosing 对 clamps the count to its 2 cards; the note and slider follow the group", () => {
    const onChange = vi.fn<(p: MeasureWordsParams) => void>();
    render(<MeasureWordsParamsPanel params={measureWordsDefaults} onChange={onChange} />);
    expect(host.textContent).toContain("🎲 全部 35 族混合");
    expect(host.textContent).toMatch(/35 个量词族共 \d+ 词，最多生成 \d+ 卡不重复/);
    act(() => button("对").click());
    expect(onChange.mock.calls[0]![0]).toMatchObject({ group: "对", count: 2 });
    render(<MeasureWordsParamsPanel params={{ ...measureWordsDefaults, group: "对", count: 2 }} onChange={onChange} />);
    expect(host.textContent).toContain("量词族「对」共 2 词");
    expect([slider().max, slider().value]).toEqual(["1", "1"]);
  });
});

describe("picture words panel", () => {
  it("the grid switch is off limits unless one card a page; the slider sets count within the rows", () => {
    const onChange = vi.fn<(p: PictureWordsParams) => void>();
    render(<PictureWordsParamsPanel params={pictureWordsDefaults} onChange={onChange} />);
    expect(host.textContent).toContain("仅大卡片模式可用");
    expect(host.querySelector("[aria-disabled=true]")).not.toBeNull();
    expect(host.textContent).toContain("4 卡/页带剪切虚线（含外框），可剪开做 flashcard · ");
    render(<PictureWordsParamsPanel params={{ ...pictureWordsDefaults, perPage: 1 }} onChange={onChange} />);
    expect(host.textContent).toContain("大卡片下方加 4 个田字格");
    expect(host.querySelector("[aria-disabled=true]")).toBeNull();
    render(<PictureWordsParamsPanel params={{ ...pictureWordsDefaults, perPage: 0, count: 0 }} onChange={onChange} />);
    expect(slider().value).toBe("1");
  });
});

describe("flash card panel", () => {
  it("decks show their sizes; choosing 星期 clamps the count to 7", () => {
    const onChange = vi.fn<(p: FlashcardParams) => void>();
    render(<FlashcardParamsPanel params={flashcardDefaults} onChange={onChange} />);
    expect(host.textContent).toContain("字母认知（库 26 卡）");
    expect(host.textContent).toContain("共 2 页 × 6 卡 / 页 = 12 卡");
    act(() => button("星期").click());
    expect(onChange.mock.calls[0]![0]).toMatchObject({ theme: "days-of-the-week", count: 7 });
  });
});

describe("poem panel", () => {
  it("filters live in the panel: 元 and grade 1 show none and keep the poem", () => {
    const onChange = vi.fn();
    render(<PoemParamsPanel params={poemDefaults} onChange={onChange} />);
    expect(host.textContent).toContain("共 75 首");
    act(() => button("元").click());
    act(() => button("1年").click());
    expect(host.textContent).toContain("该筛选下没有诗");
    expect(host.textContent).toContain("共 0 首");
    expect(host.querySelector("[data-testid=poem-box]")!.textContent).toContain("床前明月光，");
    expect(onChange).not.toHaveBeenCalled();
    act(() => button("全部").click());
    act(() => button("2年").click());
    const jueju = [...host.querySelectorAll("button")].find((b) => b.title.startsWith("绝句（两个黄鹂鸣翠柳）"))!;
    act(() => jueju.click());
    expect(onChange).toHaveBeenCalledWith({ ...poemDefaults, slug: "jueju-liang-ge-huangli" });
  });
});
