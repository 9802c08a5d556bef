// Writes every registered generator's default sheet (and its answer version) as PDF. Fails, naming
// them, when pictures the pack holds did not reach a sheet; pictures the pack lacks are only listed.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { MissingPicture } from "../web/framework/contract";
import { generateSheet } from "../web/framework/document";
import { provideCjkFontBytes } from "../web/framework/fonts";
import { generators } from "../web/sheets/registry";
import { cjkFontBytesForTests } from "../web/framework/nodeSupport";

export async function main(args: string[]): Promise<number> {
  const out = args[0] ?? "build/samples";
  mkdirSync(out, { recursive: true });
  provideCjkFontBytes(cjkFontBytesForTests());
  const quiet = console.log;
  const only = (process.env.SAMPLES_CODES ?? "").split(",").map((c) => c.trim()).filter(Boolean);
  const lost: string[] = [];
  const lacking = new Map<string, Set<string>>();
  for (const g of Object.values(generators)) {
    if (only.length > 0 && !only.includes(g.code)) continue;
    const variants: [string, Record<string, unknown>][] = [[g.code, { ...g.defaultParams }]];
    if (g.answerKey) variants.push([`${g.code}-answer`, { ...g.defaultParams, [g.answerKey]: true }]);
    for (const [name, params] of variants) {
      console.log = () => {};
      let bytes: Uint8Array;
      let missing: MissingPicture[];
      try {
        const withAnswer = params[g.answerKey ?? ""] === true;
        ({ bytes, missingPictures: missing } = await generateSheet(g.generatePdf, params as typeof g.defaultParams, { withAnswer }));
      } finally {
        console.log = quiet;
      }
      const file = path.join(out, `${name}.pdf`);
      writeFileSync(file, bytes);
      console.log(`${file}  ${bytes.byteLength} bytes`);
      for (const m of missing) {
        if (m.reason === "absent") lacking.set(m.key, (lacking.get(m.key) ?? new Set()).add(name));
        else lost.push(`${name}: ${m.key} (${m.reason === "embed" ? "not a usable PNG" : "did not arrive"})`);
      }
    }
  }
  if (lacking.size > 0) {
    console.log(`samples: ${lacking.size} pictures the pack lacks leave empty places:`);
    for (const [key, names] of [...lacking].sort(([a], [b]) => a.localeCompare(b))) console.log(`  ${key}  (${[...names].join(", ")})`);
  }
  if (lost.length > 0) {
    console.error(`samples: ${lost.length} pictures the pack holds did not reach their sheet:`);
    for (const line of lost) console.error(`  ${line}`);
    return 1;
  }
  return 0;
}
