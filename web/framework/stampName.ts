// How a child's name is put on paper: each character in the font where the font has it, an emoji
// as the pack's colour picture of it, and what neither can draw left out (and said so when the
// name is saved). The page's dialog and the stamp share this plan, so they agree.
import { flashcardImageUrl } from "./pictures";
import { stampEmojiKeys } from "./stampEmojiData";

const keyByHex = new Map(stampEmojiKeys);

// Presentation selectors say "draw as emoji / as text"; they add nothing to draw.
const invisible = new Set([0xfe0e, 0xfe0f]);

function graphemes(text: string): string[] {
  if (typeof Intl !== "undefined" && "Segmenter" in Intl) {
    return Array.from(new Intl.Segmenter("zh", { granularity: "grapheme" }).segment(text), (s) => s.segment);
  }
  return Array.from(text);
}

/** The emoji's code points as the pack's tables write them: "1F600", "1F408-200D-2B1B". */
export function emojiHex(character: string): string {
  return Array.from(character)
    .map((c) => c.codePointAt(0)!)
    .filter((cp) => !invisible.has(cp))
    .map((cp) => cp.toString(16).toUpperCase().padStart(4, "0"))
    .join("-");
}

/** The picture key that draws this character (one grapheme), when the pack has one. */
export function emojiPictureKey(character: string): string | undefined {
  const key = keyByHex.get(emojiHex(character));
  return key && flashcardImageUrl(key) ? key : undefined;
}

export type NamePiece = { text: string } | { picture: string; character: string };

export interface NamePlan {
  /** One piece per character that is drawn, in order. */
  pieces: NamePiece[];
  /** The characters that cannot be drawn at all, each once, in order. */
  undrawable: string[];
}

/**
 * Plans the drawing of a name with a font that draws the code points `canDraw` accepts.
 * Example: `planName("小😀明", cjk)` gives 小, the picture "grinning-face" and 明.
 */
export function planName(name: string, canDraw: (codePoint: number) => boolean): NamePlan {
  const pieces: NamePiece[] = [];
  const undrawable: string[] = [];
  for (const character of graphemes(name)) {
    const points = Array.from(character)
      .map((c) => c.codePointAt(0)!)
      .filter((cp) => !invisible.has(cp));
    if (points.length > 0 && points.every(canDraw)) {
      pieces.push({ text: String.fromCodePoint(...points) });
      continue;
    }
    const picture = emojiPictureKey(character);
    if (picture) {
      pieces.push({ picture, character });
      continue;
    }
    // A letter with a mark the font lacks still shows its letter.
    const some = points.filter(canDraw);
    if (some.length > 0) pieces.push({ text: String.fromCodePoint(...some) });
    if (some.length < points.length && !undrawable.includes(character)) undrawable.push(character);
  }
  return { pieces, undrawable };
}

/** The picture keys a name's stamp draws. */
export function namePictureKeys(plan: NamePlan): string[] {
  return [...new Set(plan.pieces.flatMap((p) => ("picture" in p ? [p.picture] : [])))];
}
