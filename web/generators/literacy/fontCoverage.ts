import { StandardFontEmbedder, StandardFonts } from "pdf-lib";
import { loadCjkCodePoints } from "../../framework/fonts";

// Which characters the CJK font can draw, for panels that must say what a sheet will leave out
// before any document is built. Known once the font has been loaded.

let latest: ReadonlySet<number> | null = null;
let settled = false;
let helvetica: ReadonlySet<number> | null = null;

/** The CJK font's code points, or null while the font is not loaded (or failed to load). */
export function knownCjkCoverage(): ReadonlySet<number> | null {
  return latest;
}

/** Loads the font when needed and returns its code points; null without a font. */
export async function loadCjkCoverage(): Promise<ReadonlySet<number> | null> {
  latest = await loadCjkCodePoints();
  settled = true;
  return latest;
}

/**
 * What a sheet's text font draws once the CJK font has been asked for: its code points, or without
 * it Helvetica's (the fallback every sheet writes with). Null before the first load has finished.
 */
export function knownTextCoverage(): ReadonlySet<number> | null {
  if (latest) return latest;
  if (!settled) return null;
  helvetica ??= new Set(StandardFontEmbedder.for(StandardFonts.Helvetica as unknown as Parameters<typeof StandardFontEmbedder.for>[0]).encoding.supportedCodePoints);
  return helvetica;
}
