// What of a child's name the printed stamp cannot draw, asked when the name is saved.
import { loadCjkCodePoints } from "../framework/fonts";
import { planName } from "../framework/stampName";

let fontTest: Promise<((cp: number) => boolean) | null> | null = null;

function cjkFontTest(): Promise<((cp: number) => boolean) | null> {
  const test = (fontTest ??= loadCjkCodePoints()
    .then((points) => (points ? (cp: number) => points.has(cp) : null))
    .catch(() => null));
  // Without the font there is nothing to keep: the next save asks the font slot again.
  void test.then((t) => {
    if (!t && fontTest === test) fontTest = null;
  });
  return test;
}

export interface Unprintable {
  /** The characters no stamp can print (neither the font nor the pack's pictures); empty when unknown. */
  chars: string[];
  /** Nothing of the name would be printed. */
  whole: boolean;
}

export async function unprintableCharacters(name: string): Promise<Unprintable> {
  const has = await cjkFontTest();
  if (!has) return { chars: [], whole: false };
  const plan = planName(name.trim(), has);
  const drawn = plan.pieces.some((p) => !("text" in p) || p.text.trim() !== "");
  return { chars: plan.undrawable, whole: plan.undrawable.length > 0 && !drawn };
}

/** The line the child dialog shows for them. */
export function unprintableMessage(chars: readonly string[], whole: boolean): string {
  const list = chars.map((c) => `「${c}」`).join("");
  return whole
    ? `这个名字里的字都无法印在纸上：${list}。请换用常用汉字、字母或数字`
    : `${list}无法印在纸上，打印时会略去。再点一次保存仍然使用这个名字`;
}
