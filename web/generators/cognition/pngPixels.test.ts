import { describe, expect, it } from "vitest";
import { pdfLibPlanes } from "../../framework/pictureStore";
import { practicePng } from "../../framework/pngPlanes";
import { makePng } from "../../framework/nodeSupport";
import { decodePng } from "./pngPixels";

describe("PNG pixels", () => {
  it("read RGBA rows under every filter as pdf-lib reads them", async () => {
    const png = practicePng(48);
    const mine = decodePng(png);
    const theirs = await pdfLibPlanes(png);
    expect([mine.width, mine.height]).toEqual([theirs.width, theirs.height]);
    const rgb = new Uint8Array(mine.width * mine.height * 3);
    const alpha = new Uint8Array(mine.width * mine.height);
    for (let i = 0; i < alpha.length; i++) {
      rgb.set(mine.data.subarray(i * 4, i * 4 + 3), i * 3);
      alpha[i] = mine.data[i * 4 + 3]!;
    }
    expect(Buffer.from(rgb).equals(Buffer.from(theirs.rgb))).toBe(true);
    expect(Buffer.from(alpha).equals(Buffer.from(theirs.alpha!))).toBe(true);
  });

  it("give back the pixels they were made from", () => {
    const data = new Uint8Array(5 * 3 * 4).map((_, i) => (i * 37) & 255);
    const pixel = (x: number, y: number) => [...data.subarray((y * 5 + x) * 4, (y * 5 + x) * 4 + 4)] as [number, number, number, number];
    expect(decodePng(makePng(5, 3, pixel)).data).toEqual(data);
  });
});
