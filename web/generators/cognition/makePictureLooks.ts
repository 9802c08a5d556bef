// Writes pictureLookData.ts: the look (pictureLooks.ts) of every peekaboo top part and of every
// who-hid-it holder, read from the built picture pack. Run again when the pack's pictures change:
//   node scripts/vite-run.mjs web/generators/cognition/makePictureLooks.ts build/content
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { flashcardImageUrl } from "../../framework/pictures";
import { peekabooTopics, whoHidItHolders } from "./peekabooData";
import { cropTopPixels } from "./peekaboo";
import { decodePng } from "./pngPixels";
import { lookSignature } from "./pictureLooks";

export function packBytes(pack: string, key: string): Uint8Array | null {
  const url = flashcardImageUrl(key);
  if (!url) return null;
  const file = `${pack}/${new URL(url).pathname.replace(/^\//, "")}`;
  return existsSync(file) ? new Uint8Array(readFileSync(file)) : null;
}

export function topLookOf(png: Uint8Array): string | null {
  const top = cropTopPixels(png);
  return top ? lookSignature(top) : null;
}

export const wholeLookOf = (png: Uint8Array) => lookSignature(decodePng(png));

export const topLookKeys = () => [...new Set(peekabooTopics.flatMap((t) => t.pool))].sort();
export const wholeLookKeys = () => [...new Set(whoHidItHolders)].sort();

function table(name: string, doc: string, keys: string[], look: (png: Uint8Array) => string | null, pack: string): string {
  const lines = [`/** ${doc} */`, `export const ${name}: Readonly<Record<string, string>> = {`];
  for (const key of keys) {
    const png = packBytes(pack, key);
    const l = png ? look(png) : null;
    if (l) lines.push(`  ${JSON.stringify(key)}: ${JSON.stringify(l)},`);
  }
  lines.push("};");
  return lines.join("\n");
}

export function main(args: string[]): number {
  const pack = args[0] ?? "build/content";
  const out = [
    "// Made by makePictureLooks.ts from the picture pack; do not edit by hand.",
    "",
    table("topLooks", "The look of each peekaboo picture's top part, as its box shows it.", topLookKeys(), topLookOf, pack),
    "",
    table("wholeLooks", "The look of each who-hid-it holder picture.", wholeLookKeys(), wholeLookOf, pack),
    "",
  ].join("\n");
  writeFileSync(new URL("./pictureLookData.ts", import.meta.url), out);
  return 0;
}
