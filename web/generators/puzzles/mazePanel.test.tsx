// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { mazeDefaults, MazeParamsPanel, type MazeParams } from "./maze";

usePanelHost();

function show(params: MazeParams) {
  const onChange = vi.fn<(p: MazeParams) => void>();
  act(() => root.render(<MazeParamsPanel params={params} onChange={onChange} />));
  return onChange;
}

/** The section whose label starts with the given text. */
const section = (label: string) => {
  const el = [...host.querySelectorAll("div")].find((d) => d.firstElementChild?.textContent?.startsWith(label) && d.querySelector("button"));
  if (!el) throw new Error(`no section ${label}`);
  return el as HTMLElement;
};
const chip = (label: string, text: string) => {
  const el = [...section(label).querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text} in ${label}`);
  return el as HTMLElement;
};

const start: MazeParams = { ...mazeDefaults, seed: 77, count: 3 };

describe("MazeParamsPanel", () => {
  it("shows the sections in order with their chips", () => {
    show(start);
    const labels = [...host.querySelectorAll(".mb-2")].map((e) => e.textContent ?? "");
    expect(labels.map((l) => l.slice(0, 4))).toEqual(["难度", "形状", "每页布局", "网格形态", "墙的走法"].map((l) => l.slice(0, 4)));
    expect(section("形状").querySelectorAll("button").length).toBe(19);
    // mixed layouts print square mazes from the page of four up to the one-maze page
    expect(chip("难度", "中等").textContent).toContain("8×9–18×21");
    expect(host.textContent).toContain("3 页");
    expect(host.textContent).toContain("奶油纸面");
  });

  it.each([
    ["难度", "困难", { difficulty: "hard" }],
    ["形状", "心形", { shape: "heart" }],
    ["每页布局", "4 关", { layout: "quad" }],
    ["网格形态", "六边形", { topology: "hex" }],
    ["墙的走法", "房间感", { algorithm: "kruskal" }],
  ] as const)("%s: the chip %s changes only its key", (label, text, patch) => {
    const onChange = show(start);
    act(() => chip(label, text).click());
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, ...patch });
  });

  it.each([
    [{ layout: "single", topology: "square", shape: "square" }, ["11×13", "18×21", "27×32"]],
    [{ layout: "quad", topology: "square", shape: "square" }, ["5×6", "8×9", "13×14"]],
    [{ layout: "quad", topology: "square", shape: "hexagon" }, ["8×8", "8×9", "13×14"]],
    [{ layout: "mixed", topology: "mixed", shape: "random" }, ["5×6–11×13", "8×9–18×21", "13×14–27×32"]],
    [{ layout: "single", topology: "hex" }, ["61 格", "127 格", "217 格"]],
    [{ layout: "quad", topology: "polar" }, ["42 格", "66 格", "90 格"]],
  ] as const)("difficulty chips say what %j prints", (patch, subs) => {
    show({ ...start, ...patch });
    expect(["简单", "中等", "困难"].map((d) => chip("难度", d).lastElementChild?.textContent)).toEqual(subs);
  });

  it("missing values highlight single, square and depth-first, with their hints", () => {
    const { layout: _l, topology: _t, algorithm: _a, ...rest } = start;
    show(rest as MazeParams);
    expect(chip("每页布局", "1 关").getAttribute("aria-pressed")).toBe("true");
    expect(chip("网格形态", "方格").getAttribute("aria-pressed")).toBe("true");
    expect(chip("墙的走法", "长走廊").getAttribute("aria-pressed")).toBe("true");
    expect(host.textContent).toContain("一页一个大迷宫");
    expect(host.textContent).toContain("经典方格");
    expect(host.textContent).toContain("蜿蜒长路径");
  });

  it("hexagonal and ring topologies fix the wall hint", () => {
    show({ ...start, topology: "polar", algorithm: "prim" });
    expect(host.textContent).toContain("六边形 / 圆形拓扑下固定 DFS");
    expect(host.textContent).toContain("同心圆环");
  });
});
