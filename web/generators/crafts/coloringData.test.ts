import { describe, expect, it } from "vitest";
import { flashcardImageUrl } from "../../framework/pictures";
import { coloringPictureRows, coloringThemes } from "./coloringData";

describe("colouring tables", () => {
  it("has 82 themes whose every picture key is a colour picture, with the rows the sheet is known by", () => {
    expect(coloringThemes).toHaveLength(82);
    const unknown = coloringThemes.flatMap((t) => [t.start, t.end, ...t.ambient]).filter((k) => !flashcardImageUrl(k));
    expect(unknown).toEqual([]);
    expect(coloringThemes[0]).toMatchObject({ title: "梦幻花园", start: "cherry-blossom", end: "herb" });
    expect(coloringThemes[1]).toMatchObject({ title: "海洋深处", start: "spiral-shell", end: "water-wave" });
    expect(coloringThemes[40]).toMatchObject({ title: "森林小狐狸", start: "fox", end: "deer", startBg: [255, 232, 215], endBg: [240, 235, 218] });
    expect(coloringThemes[81]).toMatchObject({ title: "小小科学家", start: "microscope", end: "test-tube", ambient: ["dna", "sparkles"] });
    expect(coloringThemes[22]!.title).toBe("中国风");
  });

  it("lists forty pictures, each once", () => {
    expect(coloringPictureRows).toHaveLength(40);
    expect(new Set(coloringPictureRows.map((r) => r.slug)).size).toBe(40);
  });
});
