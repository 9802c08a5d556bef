import { describe, expect, it } from "vitest";
import { keyedThemes, themeOfRow, themesOfRows, type ThemeRow } from "./themeRows";

const sea: ThemeRow = ["海边", "sailboat", "fish", [220, 235, 250], [240, 245, 250], "droplet", "sparkles"];
const wood: ThemeRow = ["森林", "deciduous-tree", "mushroom", [220, 240, 215], [240, 230, 215], "herb", "leaf"];

describe("theme rows", () => {
  it("a row reads as title, corner pictures, paper colours and ambient pair", () => {
    expect(themeOfRow(sea)).toEqual({
      title: "海边",
      start: "sailboat",
      end: "fish",
      startBg: [220, 235, 250],
      endBg: [240, 245, 250],
      ambient: ["droplet", "sparkles"],
    });
  });

  it("a table keeps its order, and a keyed table gives one theme per key", () => {
    expect(themesOfRows([sea, wood]).map((t) => t.title)).toEqual(["海边", "森林"]);
    const keyed = keyedThemes([["beach", ...sea], ["forest", ...wood]] as const);
    expect(Object.keys(keyed)).toEqual(["beach", "forest"]);
    expect(keyed.forest).toEqual(themeOfRow(wood));
  });
});
