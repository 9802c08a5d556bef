// Test set-up the sheet tests share (Node only): the real CJK font, a stand-in picture host, and
// fonts embedded for layout checks.
import { PDFDocument, StandardFonts } from "pdf-lib";
import { afterEach, beforeAll } from "vitest";
import type { DocFonts } from "./document";
import { fontkitAdapter, provideCjkFontBytes } from "./fonts";
import { cjkFontBytesForTests, makePng } from "./nodeSupport";
import { imageCache, setImageFetch } from "./pictures";

/** The small opaque picture the stand-in host answers with. */
export const testPicture = makePng(4, 4, () => [250, 120, 20, 255]);

export interface TestPictureHost {
  /** Every picture address asked for since the test began. */
  fetched: string[];
  /** Picture keys the host answers with 404. */
  missing: Set<string>;
}

export const pictureKeyOf = (url: string) => url.split("/").pop()!.replace(/\.png.*$/, "");

/**
 * Registers the file's hooks: before the tests the real CJK font and a picture host that records
 * every request and answers a missing key with 404, else with `answer` (the test picture unless
 * given); after each test the font is given back, the picture cache emptied and the host's lists
 * cleared.
 */
export function useSheetTestHost(o: { answer?: (key: string) => Uint8Array } = {}): TestPictureHost {
  const host: TestPictureHost = { fetched: [], missing: new Set() };
  beforeAll(() => {
    provideCjkFontBytes(cjkFontBytesForTests());
    setImageFetch(async (input) => {
      const url = String(input);
      host.fetched.push(url);
      const key = pictureKeyOf(url);
      if (host.missing.has(key)) return new Response(null, { status: 404 });
      return new Response((o.answer?.(key) ?? testPicture) as BodyInit, { status: 200 });
    });
  });
  afterEach(() => {
    provideCjkFontBytes(cjkFontBytesForTests());
    imageCache.clear();
    host.fetched.length = 0;
    host.missing.clear();
  });
  return host;
}

/** Helvetica, Helvetica Bold and the real CJK font embedded in one document, for measuring text. */
export async function testDocFonts(): Promise<DocFonts & { cjk: NonNullable<DocFonts["cjk"]> }> {
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkitAdapter);
  const helvetica = await doc.embedFont(StandardFonts.Helvetica);
  const bold = await doc.embedFont(StandardFonts.HelveticaBold);
  return { helvetica, bold, cjk: await doc.embedFont(cjkFontBytesForTests(), { subset: true }) };
}

/** Those fonts, and the same without the CJK font: the English fallback a document falls back to. */
export async function testFontsWithFallback(): Promise<{ fonts: DocFonts; fallback: DocFonts }> {
  const fonts = await testDocFonts();
  return { fonts, fallback: { ...fonts, cjk: null } };
}
