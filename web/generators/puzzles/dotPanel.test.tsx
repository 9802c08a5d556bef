// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { dotDefaults, DotParamsPanel, dotThemesOf, type DotParams } from "./dot";

usePanelHost();

const chips = () => [...host.querySelectorAll("button[aria-pressed]")] as HTMLElement[];
const chip = (text: string) => {
  const el = chips().find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el;
};

function show(params: DotParams) {
  const onChange = vi.fn<(p: DotParams) => void>();
  act(() => root.render(<DotParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

describe("DotParamsPanel", () => {
  it("lists the difficulties with their ranges and the current difficulty's themes", () => {
    show({ ...dotDefaults, difficulty: "medium" });
    const text = host.textContent!;
    const order = ["难度", "主题", "页数"].map((t) => text.indexOf(t));
    expect(order[0]).toBeGreaterThanOrEqual(0);
    expect(order).toEqual([...order].sort((a, b) => a - b));
    expect(text).toContain("（当前难度共 35 个）");
    expect(chip("中等").lastElementChild?.textContent).toBe("16-25 点");
    const themeChips = chips().slice(3);
    expect(themeChips.map((c) => c.firstElementChild?.textContent)).toEqual(["随机混合", ...dotThemesOf("medium").map((t) => t.title)]);
    expect(chip("闪闪的奖章").lastElementChild?.textContent).toBe("6 点");
    expect(text).toContain("7 页");
  });

  it("shows a star theme as 10 points, and a new difficulty resets the theme to random", () => {
    const onChange = show({ ...dotDefaults, themeKey: "star" });
    expect(chip("亮亮的星星").getAttribute("aria-pressed")).toBe("true");
    expect(chip("亮亮的星星").lastElementChild?.textContent).toBe("10 点");
    act(() => chip("困难").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ difficulty: "hard", themeKey: "random" }));
    act(() => chip("弯弯的月亮").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ difficulty: "easy", themeKey: "moon" }));
  });
});
