import { describe, expect, it } from "vitest";
import { coverEmoji, normalizeTopic, serviceColor } from "./normalize";

describe("what the pages take of a topic", () => {
  it.each([
    ["#22C55E", "#22C55E"],
    ["22c55e", "#22c55e"],
    [" #0af ", "#00aaff"],
    ["url(http://203.0.113.9/x)", ""],
    ["red", ""],
    ["#22C55E;background:url(http://x)", ""],
    ["#22C55E80", ""],
    ["expression(alert(1))", ""],
    [42, ""],
    [null, ""],
  ])("theme colour %j is taken as %j", (sent, taken) => {
    expect(serviceColor(sent)).toBe(taken);
    expect(normalizeTopic({ slug: "s", theme_color: sent })?.theme_color).toBe(taken);
  });

  it.each([
    ["🎄", "🎄"],
    ["🎄🎅🦌🎁".repeat(40), "🎄"],
    ["👨‍👩‍👧‍👦 family", "👨‍👩‍👧‍👦"],
    ["春节快乐春节快乐", "春"],
    ["", ""],
  ])("cover %j shows as %j", (sent, shown) => {
    expect(coverEmoji(sent)).toBe(shown);
    expect(normalizeTopic({ slug: "s", cover_emoji: sent })?.cover_emoji).toBe(shown);
  });
});
