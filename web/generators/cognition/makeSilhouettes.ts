// Writes silhouetteData.ts: a 16 × 16 outline mask of every picture a shadow sheet may draw,
// read from the built picture pack. Run again when the pack's pictures change:
//   node scripts/vite-run.mjs web/generators/cognition/makeSilhouettes.ts build/content
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { flashcardImageUrl } from "../../framework/pictures";
import { matchingTopics } from "./matchingData";
import { decodePng } from "./pngPixels";
import { MASK_SIDE } from "./silhouettes";

export function outlineMask(png: Uint8Array): string {
  const { width, height, data } = decodePng(png);
  let bits = "";
  for (let cy = 0; cy < MASK_SIDE; cy++) {
    for (let cx = 0; cx < MASK_SIDE; cx++) {
      let on = 0;
      let all = 0;
      for (let y = Math.floor((cy * height) / MASK_SIDE); y < Math.floor(((cy + 1) * height) / MASK_SIDE); y++) {
        for (let x = Math.floor((cx * width) / MASK_SIDE); x < Math.floor(((cx + 1) * width) / MASK_SIDE); x++) {
          all++;
          if (data[(y * width + x) * 4 + 3]! > 32) on++;
        }
      }
      bits += on * 2 >= all ? "1" : "0";
    }
  }
  let hex = "";
  for (let i = 0; i < bits.length; i += 4) hex += parseInt(bits.slice(i, i + 4), 2).toString(16);
  return hex;
}

export function main(args: string[]): number {
  const pack = args[0] ?? "build/content";
  const keys = [...new Set(matchingTopics.flatMap((t) => t.pool))].sort();
  const lines: string[] = [];
  for (const key of keys) {
    const url = flashcardImageUrl(key);
    if (!url) continue;
    const file = `${pack}/${new URL(url).pathname.replace(/^\//, "")}`;
    if (!existsSync(file)) continue;
    lines.push(`  ${JSON.stringify(key)}: "${outlineMask(new Uint8Array(readFileSync(file)))}",`);
  }
  const out = [
    "// Outline masks of the shadow sheet's pictures (16 × 16 cells, row by row from the top,",
    "// four cells a hex digit), made from the picture pack by makeSilhouettes.ts.",
    "export const silhouetteMasks: Readonly<Record<string, string>> = {",
    ...lines,
    "};",
    "",
  ].join("\n");
  writeFileSync("web/generators/cognition/silhouetteData.ts", out);
  console.log(`silhouettes: ${lines.length} of ${keys.length} pictures`);
  return 0;
}
