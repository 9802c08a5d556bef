import type { PDFImage } from "pdf-lib";
import type { SheetDocument } from "../../framework/document";
import { fetchImage, flashcardImageUrl } from "../../framework/pictures";
import type { MadePicture } from "../../framework/pictureStore";

/**
 * A document's pictures made from a key's colour picture (a shadow, a top part): each key fetched
 * and embedded once per document; where `make` gives nothing the colour picture stands instead.
 * Example: `const shadow = madeImages(sheet, toSilhouette); const img = await shadow("cat")`.
 */
export function madeImages(sheet: SheetDocument, make: (key: string, png: Uint8Array) => MadePicture | null): (key: string) => Promise<PDFImage | null> {
  const cache = new Map<string, Promise<PDFImage | null>>();
  return (key) => {
    let entry = cache.get(key);
    if (!entry) {
      entry = (async () => {
        const bytes = await fetchImage(flashcardImageUrl(key));
        if (!bytes) return null;
        const made = make(key, bytes);
        if (!made) return sheet.image(key);
        // The made picture is kept per key, so its compressed streams are too: a rebuild embeds them as they are.
        return sheet.embedMade(made);
      })();
      cache.set(key, entry);
    }
    return entry;
  };
}
