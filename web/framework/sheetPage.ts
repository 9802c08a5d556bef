import type { PDFPage } from "pdf-lib";
import type { PageTheme } from "./contract";
import {
  addSheetPage,
  drawPageFrame,
  drawSubtitleRow,
  drawTitleRow,
  type SheetDocument,
  type SubtitleRowOptions,
  type TitleRowOptions,
} from "./document";

// How most sheets open a page: the frame when decorated, the title row, then the subtitle row.

export interface SheetPageHead {
  frame: boolean;
  title: TitleRowOptions;
  /** Left out by sheets whose page has no settings line. */
  subtitle?: SubtitleRowOptions;
}

export async function startSheetPage(sheet: SheetDocument, theme: PageTheme, head: SheetPageHead): Promise<PDFPage> {
  const page = addSheetPage(sheet);
  if (head.frame) await drawPageFrame(sheet, page, theme);
  await drawTitleRow(sheet, page, theme, head.title);
  if (head.subtitle) await drawSubtitleRow(sheet, page, theme, head.subtitle);
  return page;
}
