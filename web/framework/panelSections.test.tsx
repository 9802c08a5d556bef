import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { CaptionedSlider, CreamPaperSwitch, DecorateSwitch, decorateHints } from "./panelSections";

const text = (html: string) => html.replace(/<[^>]*>/g, "");

describe("shared panel sections", () => {
  it("the captioned slider shows the value, then the caption, then the sheet's note", () => {
    const html = renderToStaticMarkup(
      <CaptionedSlider slider={{ value: 3, min: 1, max: 20, onChange: () => {} }} caption={{ pages: 3, perPage: 20, unit: "题" }}>
        <em>note</em>
      </CaptionedSlider>,
    );
    expect(html).toContain('type="range"');
    expect(html).toContain('max="20"');
    const shown = text(html);
    expect(shown).toContain("共 3 页 × 20 题 / 页 = 60 题");
    expect(shown.indexOf("3 页")).toBeLessThan(shown.indexOf("共 3 页"));
    expect(shown.endsWith("note")).toBe(true);
  });

  it.each([
    [<DecorateSwitch checked onChange={() => {}} />, "童趣装饰", "背景色 + emoji 边框（关闭走极简版）"],
    [<DecorateSwitch hint={decorateHints.online} checked onChange={() => {}} />, "童趣装饰", "背景色 + emoji 边框（首次生成需联网拉取，关闭走极简版）"],
    [<CreamPaperSwitch checked={false} onChange={() => {}} />, "奶油纸面", "关掉则用纯白底，更省墨"],
  ])("the paper switch reads its title and hint", (element, title, hint) => {
    expect(text(renderToStaticMarkup(element))).toBe(title + hint);
  });
});
