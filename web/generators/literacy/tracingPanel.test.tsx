// @vitest-environment jsdom
import { act } from "react";
import { host, root, usePanelHost } from "../panelHost";
import { describe, expect, it, vi } from "vitest";
import { tracingDefaults, TracingParamsPanel, type TracingParams } from "./tracing";

// The font's coverage stands in as everything but the emoji block.
vi.mock("./fontCoverage", () => {
  const coverage = { has: (cp: number) => cp < 0x1f000 } as ReadonlySet<number>;
  return { knownCjkCoverage: () => coverage, knownTextCoverage: () => coverage, loadCjkCoverage: async () => coverage };
});

usePanelHost();

function show(params: TracingParams) {
  const onChange = vi.fn<(p: TracingParams) => void>();
  act(() => root.render(<TracingParamsPanel params={params} onChange={onChange} />));
  return onChange;
}
const button = (text: string) => {
  const el = [...host.querySelectorAll("button")].find((e) => e.textContent === text);
  if (!el) throw new Error(`no button ${text}`);
  return el as HTMLElement;
};

describe("TracingParamsPanel", () => {
  it("shows the page caption for a preset and the sliders with their values, 1 while linesPerChar is absent", () => {
    show({ ...tracingDefaults, seed: 9 });
    expect(host.textContent).toContain("共 2 页 × 5 字 / 页 = 10 字");
    const ranges = [...host.querySelectorAll<HTMLInputElement>("input[type=range]")];
    expect(ranges.map((r) => [r.min, r.max, r.value])).toEqual([
      ["1", "8", "5"],
      ["1", "3", "1"],
      ["4", "10", "6"],
    ]);
    expect(host.querySelector("textarea")).toBeNull();
  });

  it("a preset chip changes only the preset", () => {
    const start = { ...tracingDefaults, seed: 9, rows: 3 };
    const onChange = show(start);
    act(() => button("英文 A-Z").click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, preset: "letters" });
  });

  it("custom text: counts its characters, names those the font lacks, and a phrase replaces the text", () => {
    const start: TracingParams = { ...tracingDefaults, preset: "custom", customChars: "妈 妈😀" };
    const onChange = show(start);
    expect(host.textContent).toContain("共 3 个字符");
    expect(host.querySelector("[data-testid=tracing-missing]")?.textContent).toContain("😀");
    const phrase = button("谢谢老师");
    expect(phrase.title).toBe("谢谢老师（4 字）");
    act(() => phrase.click());
    expect(onChange.mock.calls[0]![0]).toEqual({ ...start, customChars: "谢谢老师" });
  });

  it("marks the phrase in use and warns when a long text runs past the page cap", () => {
    show({ ...tracingDefaults, preset: "custom", customChars: "你好" });
    expect(button("你好").getAttribute("aria-pressed")).toBe("true");
    expect(host.querySelector("[data-testid=tracing-overflow]")).toBeNull();
    act(() => root.render(<TracingParamsPanel params={{ ...tracingDefaults, preset: "custom", customChars: "天".repeat(400), rows: 8 }} onChange={() => {}} />));
    expect(host.querySelector("[data-testid=tracing-overflow]")?.textContent).toContain("后面 160 个字不排");
  });

  it("stored params out of range show clamped", () => {
    show({ ...tracingDefaults, rows: 40, cols: 1, linesPerChar: 9 });
    const ranges = [...host.querySelectorAll<HTMLInputElement>("input[type=range]")];
    expect(ranges.map((r) => r.value)).toEqual(["8", "3", "4"]);
  });
});
