// Two costs pdf-lib pays on every drawing call, taken off once for every document of the page:
// - each drawText with a font (and the restore after it) and each drawImage registers a new
//   resource name, even for a font or picture the page already names, so a page of 200 texts
//   carries 400 font entries and every new one is checked against all before it. A page now
//   names each font and picture once and reuses that name.
// - every number written builds its text through string splits meant for exponents; the plain
//   text is the same whenever there is no exponent, which is nearly always.
import { PDFDict, PDFName, PDFNumber, PDFPageLeaf, type PDFRef } from "pdf-lib";

type Leaf = PDFPageLeaf;
type Named = (this: Leaf, tag: string, ref: PDFRef) => PDFName;

const named = new WeakMap<Leaf, Map<string, Map<PDFRef, PDFName>>>();

function reuseNames(method: "newFontDictionary" | "newXObject", entry: "Font" | "XObject"): void {
  const proto = PDFPageLeaf.prototype as unknown as Record<string, Named>;
  const original = proto[method]!;
  proto[method] = function (this: Leaf, tag: string, ref: PDFRef): PDFName {
    let byKind = named.get(this);
    if (!byKind) named.set(this, (byKind = new Map()));
    let byRef = byKind.get(entry);
    if (!byRef) byKind.set(entry, (byRef = new Map()));
    const known = byRef.get(ref);
    // still there, still this object: the page names it already
    if (known) {
      const dict = this.normalizedEntries()[entry] as PDFDict;
      if (dict.get(known) === ref) return known;
    }
    const key = original.call(this, tag, ref);
    byRef.set(ref, key);
    return key;
  };
}

// pdf-lib's numberToString rewrites only numbers whose text has an exponent.
const numberOf = PDFNumber.of;
function fastNumber(value: number): PDFNumber {
  const text = String(value);
  if (text.includes("e")) return numberOf(value);
  const n = Object.create(PDFNumber.prototype) as Record<string, unknown>;
  n.numberValue = value;
  n.stringValue = text;
  return n as unknown as PDFNumber;
}

let installed = false;

/** Installs both once; documents written afterwards draw the same pages with less work. */
export function installPdfWriting(): void {
  if (installed) return;
  installed = true;
  reuseNames("newFontDictionary", "Font");
  reuseNames("newXObject", "XObject");
  (PDFNumber as unknown as { of: (v: number) => PDFNumber }).of = fastNumber;
}

installPdfWriting();
