import * as fontkit from "fontkit";
import { describe, expect, it } from "vitest";
import { cjkFontBytesForTests } from "../framework/nodeSupport";
import { fontHasCharacter } from "./fontCmap";

describe("fontHasCharacter", () => {
  it("agrees with fontkit on the CJK font, in and out of the Basic Multilingual Plane", () => {
    const bytes = cjkFontBytesForTests();
    const has = fontHasCharacter(bytes)!;
    const font = fontkit.create(bytes) as unknown as { hasGlyphForCodePoint(cp: number): boolean };
    const points = [0x20, 0x41, 0xb7, 0x2026, 0x4e2d, 0x660e, 0x5c0f, 0x1f600, 0x1f430, 0x13000, 0xe000, 0x20000, 0x2a6d6];
    for (let cp = 0x4e00; cp < 0x9fff; cp += 97) points.push(cp);
    for (let cp = 0x20000; cp < 0x2ffff; cp += 613) points.push(cp);
    for (const cp of points) expect(has(cp), cp.toString(16)).toBe(font.hasGlyphForCodePoint(cp));
    expect(has(0x4e2d)).toBe(true);
    expect(has(0x1f600)).toBe(false);
  });

  it("answers null for bytes that are not a font", () => {
    expect(fontHasCharacter(new Uint8Array([1, 2, 3]))).toBeNull();
    expect(fontHasCharacter(new Uint8Array(64))).toBeNull();
  });
});
