import type { PDFPage } from "pdf-lib";
import type { PageTheme } from "../../framework/contract";
import { addSheetPage, drawBrandLines, drawFooterCaption, drawPageFrame, drawSubtitleRow, drawTitleRow, type SheetDocument } from "../../framework/document";
import { OptionChips, SectionLabel } from "../../framework/controls";
import { color, themeInk } from "../../framework/document";
import { SUBTITLE_BASELINE } from "./pictureRowSkeleton";

// The page of the sheets with topic tables of their own (matching, number trail, peekaboo,
// who hid it): the skeleton's frame, title, subtitle and footer with their own numbers.

export const THEMED_BRAND_ENGLISH = "Mirelo · Notes for childhood";

export interface ThemedPageText {
  title: string;
  titleEnglish: string;
  titleSize: number;
  titlePicture: number;
  titleBaseline: number;
  /** The subtitle's left text in both forms. */
  left: string;
  leftEnglish: string;
  /** 0-based. */
  pageIndex: number;
  pageCount: number;
  decorate: boolean;
}

export async function startThemedPage(sheet: SheetDocument, theme: PageTheme, o: ThemedPageText): Promise<PDFPage> {
  const page = addSheetPage(sheet);
  const cjk = sheet.fonts.cjk !== null;
  if (o.decorate) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, {
    cjkText: o.title,
    englishText: o.titleEnglish,
    baseline: o.titleBaseline,
    pictureSize: o.titlePicture,
    size: o.titleSize,
    decorate: o.decorate,
  });
  const n = o.pageIndex + 1;
  await drawSubtitleRow(sheet, page, theme, {
    left: cjk ? o.left : o.leftEnglish,
    right: cjk ? `第 ${n} / ${o.pageCount} 页` : `Page ${n} / ${o.pageCount}`,
    baseline: SUBTITLE_BASELINE,
    decorate: o.decorate,
  });
  return page;
}

export async function finishThemedPage(sheet: SheetDocument, page: PDFPage, theme: PageTheme, footer: string, footerEnglish: string, decorate: boolean): Promise<void> {
  await drawFooterCaption(sheet, page, theme, footer, footerEnglish, decorate);
  drawBrandLines(sheet, page, THEMED_BRAND_ENGLISH);
}

/** A filled connection dot; 3.4 pt next to big pictures. */
export function drawPairDot(page: PDFPage, x: number, y: number, theme: PageTheme, pictureSize: number): void {
  page.drawCircle({ x, y, size: pictureSize >= 60 ? 3.4 : 3, color: color(themeInk(theme, 0.35)) });
}

/** "随机混合" and one chip per topic of the sheet's own table. */
export function OwnTopicChips(props: { value: string; topics: readonly { key: string; label: string }[]; onSelect: (topic: string) => void }) {
  return (
    <div>
      <SectionLabel>主题</SectionLabel>
      <OptionChips
        columns={3}
        value={props.value}
        onSelect={props.onSelect}
        options={[{ value: "random", label: "随机混合" }, ...props.topics.map((t) => ({ value: t.key, label: t.label }))]}
      />
    </div>
  );
}

/** A stored topic of the table, else "random". */
export function clampOwnTopic(value: unknown, topics: readonly { key: string }[]): string {
  return typeof value === "string" && (value === "random" || topics.some((t) => t.key === value)) ? value : "random";
}
