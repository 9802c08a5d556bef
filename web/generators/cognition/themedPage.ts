import type { PDFPage } from "pdf-lib";
import type { GenerateOptions, PageTheme } from "../../framework/contract";
import { color, drawBrandLines, drawFooterCaption, finishSheetDocument, setupSheetDocument, themeInk, type SheetDocument } from "../../framework/document";
import { startSkeletonPage } from "./pictureRowPage";

// The page of the sheets with topic tables of their own (matching, number trail, peekaboo,
// who hid it): the skeleton's frame, title, subtitle and footer with their own numbers, the
// topic's title and a brand line of their own.

export const THEMED_BRAND_ENGLISH = "Mirelo · Notes for childhood";

/** What a themed sheet prints around its drawing on every page; the title is the page's topic's. */
export interface ThemedSheetText {
  titleEnglish: string;
  titleSize: number;
  titlePicture: number;
  titleBaseline: number;
  footer: string;
  footerEnglish: string;
  /** The answer version's footer; its English is "Answer key". */
  answerFooter: string;
}

/** One page of a themed sheet: its model (with the topic it stands in) and the subtitle's left text. */
export interface ThemedSheetPage<C> {
  content: C;
  left: string;
  leftEnglish: string;
}

/**
 * A whole themed document: the sheet's pictures preloaded, then for each page the frame, title and
 * subtitle rows of its topic, the sheet's own drawing, footer and brand line. `drawer` is called
 * once per document, so what it keeps (made pictures) serves every page.
 * Example: `drawThemedSheet({ tag, raw, options, imageKeys }, params, pages, text, (i) => ({ content, left, leftEnglish }), (sheet) => async (page, content) => { … })`.
 */
export async function drawThemedSheet<C extends { theme: PageTheme & { title: string } }>(
  setup: { tag: string; raw: unknown; options: GenerateOptions; imageKeys: string[] },
  params: { withAnswer: boolean; decorate: boolean },
  pages: number,
  text: ThemedSheetText,
  pageOf: (pageIndex: number) => ThemedSheetPage<C>,
  drawer: (sheet: SheetDocument) => (page: PDFPage, content: C, pageIndex: number) => Promise<void>,
): Promise<Uint8Array> {
  const { tag, raw, options, imageKeys } = setup;
  const sheet = await setupSheetDocument({ tag, params: raw, options, imageKeys, preloadLog: "preload_slugs" });
  const draw = drawer(sheet);
  for (let i = 0; i < pages; i++) {
    const { content, left, leftEnglish } = pageOf(i);
    const T = content.theme;
    const page = await startSkeletonPage(sheet, T, {
      title: { cjk: T.title, english: text.titleEnglish },
      titleSize: text.titleSize,
      titlePicture: text.titlePicture,
      titleBaseline: text.titleBaseline,
      instruction: { cjk: left, english: leftEnglish },
      pageIndex: i,
      pageCount: pages,
      decorate: params.decorate,
    });
    await draw(page, content, i);
    const [footer, footerEnglish] = params.withAnswer ? [text.answerFooter, "Answer key"] : [text.footer, text.footerEnglish];
    await drawFooterCaption(sheet, page, T, footer, footerEnglish, params.decorate);
    drawBrandLines(sheet, page, THEMED_BRAND_ENGLISH);
  }
  return finishSheetDocument(sheet, options);
}

/** A filled connection dot; 3.4 pt next to big pictures. */
export function drawPairDot(page: PDFPage, x: number, y: number, theme: PageTheme, pictureSize: number): void {
  page.drawCircle({ x, y, size: pictureSize >= 60 ? 3.4 : 3, color: color(themeInk(theme, 0.35)) });
}

/** A stored topic of the table, else "random". */
export function clampOwnTopic(value: unknown, topics: readonly { key: string }[]): string {
  return typeof value === "string" && (value === "random" || topics.some((t) => t.key === value)) ? value : "random";
}
