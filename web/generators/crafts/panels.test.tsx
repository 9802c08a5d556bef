// @vitest-environment jsdom
import { act, type ComponentType } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import type { ParamsPanelProps } from "../../framework/contract";
import { colorTraceDefaults, ColorTraceParamsPanel } from "./colorTrace";
import { coloringDefaults, ColoringParamsPanel } from "./coloring";
import { cutoutDefaults, CutoutParamsPanel } from "./cutout";
import { findPieceDefaults, FindPieceParamsPanel } from "./findPiece";
import { patternColoringDefaults, PatternColoringParamsPanel } from "./patternColoring";

usePanelHost();

type Params = { seed: number } & Record<string, unknown>;

function show(Panel: ComponentType<ParamsPanelProps<any>>, params: Params) {
  const onChange = vi.fn<(p: Params) => void>();
  act(() => root.render(<Panel params={params} onChange={onChange} />));
  return onChange;
}

const chip = (text: string) => {
  const el = [...host.querySelectorAll("button")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLButtonElement;
};

describe("craft panels", () => {
  it("colour by trace: a topic lowers the count to its maximum and the note names the pool", () => {
    const onChange = show(ColorTraceParamsPanel, { ...colorTraceDefaults, count: 25 });
    act(() => chip("花卉").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ topic: "flowers", count: 14 }));
    show(ColorTraceParamsPanel, { ...colorTraceDefaults, topic: "flowers", count: 14 });
    expect(host.textContent).toContain("「花卉」主题共 14 个素材，最多生成 14 页不重复。");
  });

  it("find the piece: four levels with their piece counts; the random mix stops at 30 pages", () => {
    show(FindPieceParamsPanel, { ...findPieceDefaults });
    for (const [label, n] of [["简单", 3], ["中等", 5], ["挑战", 7], ["专家", 9]] as const) expect(chip(label).textContent).toContain(`${n} 块`);
    expect(host.textContent).toContain("/ 最多 30 页");
    // the toys pool names the joystick twice: it makes 21 different pages, and says so
    show(FindPieceParamsPanel, { ...findPieceDefaults, topic: "toys", count: 21 });
    expect(host.textContent).toContain("「玩具」主题共 21 个素材，最多生成 21 页不重复。");
  });

  it("cut-outs: choosing the stickers a page keeps the stored count; the slider shows what will be made", () => {
    const onChange = show(CutoutParamsPanel, { ...cutoutDefaults, count: 3 });
    act(() => chip("6 张").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ perPage: 6, count: 3 }));
    show(CutoutParamsPanel, { ...cutoutDefaults, perPage: 6, count: 3 });
    expect(host.textContent).toContain("2 页");
    expect(host.textContent).toContain("/ 最多 2 页");
  });

  it("colouring: a picture topic switches to picture style with a difficulty it has, and every edit stores a count it can make", () => {
    const onChange = show(ColoringParamsPanel, { ...coloringDefaults, difficulty: "hard", count: 30 });
    act(() => chip("童话想象").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ style: "picture", pictureTopic: "fairy-imagination", difficulty: "easy", count: 1 }));
    show(ColoringParamsPanel, { ...coloringDefaults, style: "picture", pictureTopic: "fairy-imagination", difficulty: "easy" });
    expect(chip("复杂").disabled).toBe(true);
    expect(host.textContent).toContain("每页图数");
  });

  it("colouring: the caption says how many pictures print, also when the last page holds one", () => {
    show(ColoringParamsPanel, { ...coloringDefaults, style: "picture", pictureTopic: "life-growth", difficulty: "medium", picturePerPage: 2, count: 3 });
    expect(host.textContent).toContain("共 2 页 · 3 图（每页 2）");
    expect(host.textContent).not.toContain("= 4 图");
    show(ColoringParamsPanel, { ...coloringDefaults, style: "picture", pictureTopic: "life-growth", difficulty: "medium", picturePerPage: 2, count: 2 });
    expect(host.textContent).toContain("共 1 页 × 2 图 / 页 = 2 图");
  });

  it("pattern colouring: rows and cycles chips, and the page slider capped by the pool", () => {
    const onChange = show(PatternColoringParamsPanel, { ...patternColoringDefaults });
    act(() => chip("6 行").click());
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ rows: 6 }));
    show(PatternColoringParamsPanel, { ...patternColoringDefaults, rows: 6, count: 4 });
    expect(host.textContent).toContain("/ 最多 2 页");
  });
});
