// Writes every registered generator's default sheet (and its answer version) as PDF.
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { provideCjkFontBytes } from "../web/framework/fonts";
import { generators } from "../web/framework/registry";
import { cjkFontBytesForTests } from "../web/framework/nodeSupport";

export async function main(args: string[]): Promise<number> {
  const out = args[0] ?? "build/samples";
  mkdirSync(out, { recursive: true });
  provideCjkFontBytes(cjkFontBytesForTests());
  const quiet = console.log;
  const only = (process.env.SAMPLES_CODES ?? "").split(",").map((c) => c.trim()).filter(Boolean);
  for (const g of Object.values(generators)) {
    if (only.length > 0 && !only.includes(g.code)) continue;
    const variants: [string, Record<string, unknown>][] = [[g.code, { ...g.defaultParams }]];
    if (g.answerKey) variants.push([`${g.code}-answer`, { ...g.defaultParams, [g.answerKey]: true }]);
    for (const [name, params] of variants) {
      console.log = () => {};
      let bytes: Uint8Array;
      try {
        bytes = await g.generatePdf(params as typeof g.defaultParams, { withAnswer: params[g.answerKey ?? ""] === true });
      } finally {
        console.log = quiet;
      }
      const file = path.join(out, `${name}.pdf`);
      writeFileSync(file, bytes);
      console.log(`${file}  ${bytes.byteLength} bytes`);
    }
  }
  return 0;
}
