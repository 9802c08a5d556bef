import { describe, expect, it } from "vitest";
import { cardBox, gridSlots } from "./literacyFrame";

describe("card slots", () => {
  it("cut the box into equal cards, the first row at the top", () => {
    expect(gridSlots({ x: 10, y: 20, w: 110, h: 70 }, 2, 2, 10)).toEqual([
      { x: 10, y: 60, w: 50, h: 30 },
      { x: 70, y: 60, w: 50, h: 30 },
      { x: 10, y: 20, w: 50, h: 30 },
      { x: 70, y: 20, w: 50, h: 30 },
    ]);
    expect(gridSlots({ x: 0, y: 0, w: 100, h: 50 }, 1, 1, 12)).toEqual([{ x: 0, y: 0, w: 100, h: 50 }]);
  });

  it("the picture-card box spans the page between subtitle and footer", () => {
    expect(cardBox).toEqual({ x: 50, y: 130, w: 495, h: 537 });
  });
});
