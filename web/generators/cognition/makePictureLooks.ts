// Writes pictureLookData.ts from the built picture pack: the pairs of peekaboo pictures whose top
// parts look alike in their boxes and the pairs of counting-topic pictures that look alike
// (pictureLikeness.ts), each within one topic's pool, and the look (pictureLooks.ts) of every
// who-hid-it holder. Run again when the pack's pictures change:
//   node scripts/vite-run.mjs web/generators/cognition/makePictureLooks.ts build/content
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { countTopicRows } from "../../framework/countTopicsData";
import { flashcardImageUrl } from "../../framework/pictures";
import { peekabooTopics, whoHidItHolders } from "./peekabooData";
import { cropTopPixels } from "./peekaboo";
import { decodePng } from "./pngPixels";
import { lookSignature } from "./pictureLooks";
import { pictureLook, picturesAlike, placeTop, topsAlike, type PictureLook } from "./pictureLikeness";

export function packBytes(pack: string, key: string): Uint8Array | null {
  const url = flashcardImageUrl(key);
  if (!url) return null;
  const file = `${pack}/${new URL(url).pathname.replace(/^\//, "")}`;
  return existsSync(file) ? new Uint8Array(readFileSync(file)) : null;
}

export const wholeLookOf = (png: Uint8Array) => lookSignature(decodePng(png));
export const wholeLookKeys = () => [...new Set(whoHidItHolders)].sort();

/** The look of a key's top part as its box shows it, or of its whole picture; null without a picture. */
export function packLooks(pack: string): { top: (key: string) => PictureLook | null; whole: (key: string) => PictureLook | null } {
  const tops = new Map<string, PictureLook | null>();
  const wholes = new Map<string, PictureLook | null>();
  return {
    top: (key) => {
      if (!tops.has(key)) {
        const png = packBytes(pack, key);
        const crop = png ? cropTopPixels(png) : null;
        tops.set(key, crop ? pictureLook(placeTop(crop)) : null);
      }
      return tops.get(key)!;
    },
    whole: (key) => {
      if (!wholes.has(key)) {
        const png = packBytes(pack, key);
        wholes.set(key, png ? pictureLook(decodePng(png)) : null);
      }
      return wholes.get(key)!;
    },
  };
}

/** Every pair of keys of one pool whose looks the test finds alike, each pair sorted, the list sorted. */
export function alikePairsOf(pools: readonly (readonly string[])[], look: (key: string) => PictureLook | null, alike: (a: PictureLook, b: PictureLook) => boolean): [string, string][] {
  const found = new Set<string>();
  for (const pool of pools) {
    const keys = [...new Set(pool)].sort();
    for (let i = 0; i < keys.length; i++)
      for (let j = i + 1; j < keys.length; j++) {
        const a = look(keys[i]!);
        const b = look(keys[j]!);
        if (a && b && alike(a, b)) found.add(`${keys[i]}\t${keys[j]}`);
      }
  }
  return [...found].sort().map((p) => p.split("\t") as [string, string]);
}

export const topPools = () => peekabooTopics.map((t) => t.pool);
export const picturePools = () => countTopicRows.map((t) => t.pool);

export function main(args: string[]): number {
  const pack = args[0] ?? "build/content";
  const looks = packLooks(pack);
  const pairs = (name: string, doc: string, list: [string, string][]) =>
    [`/** ${doc} */`, `export const ${name}: readonly (readonly [string, string])[] = [`, ...list.map((p) => `  ${JSON.stringify(p).replace(",", ", ")},`), "];"].join("\n");
  const tops = alikePairsOf(topPools(), looks.top, topsAlike);
  const pictures = alikePairsOf(picturePools(), looks.whole, picturesAlike);
  const holders = [`/** The look of each who-hid-it holder picture. */`, `export const wholeLooks: Readonly<Record<string, string>> = {`];
  for (const key of wholeLookKeys()) {
    const png = packBytes(pack, key);
    if (png) holders.push(`  ${JSON.stringify(key)}: ${JSON.stringify(wholeLookOf(png))},`);
  }
  holders.push("};");
  const out = [
    "// Made by makePictureLooks.ts from the picture pack; do not edit by hand.",
    "",
    pairs("alikeTops", "Pairs of one peekaboo topic's pictures whose top parts look alike in their boxes.", tops),
    "",
    pairs("alikePictures", "Pairs of one counting topic's pictures that look alike.", pictures),
    "",
    holders.join("\n"),
    "",
  ].join("\n");
  writeFileSync(new URL("./pictureLookData.ts", import.meta.url), out);
  console.log(`picture looks: ${tops.length} pairs of alike tops, ${pictures.length} pairs of alike pictures, ${holders.length - 3} holders`);
  return 0;
}
