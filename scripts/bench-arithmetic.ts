// Times generatePdf for the arithmetic defaults, with and without reuse of the parsed font,
// and the graded worksheet's defaults (first and warm builds, bytes per page).
import { provideCjkFontBytes, setParsedFontReuse } from "../web/framework/fonts";
import { imageCache, setImageFetch } from "../web/framework/pictures";
import { cjkFontBytesForTests, makePng } from "../web/framework/nodeSupport";
import { arithmeticDefaults, generateArithmeticPdf } from "../web/generators/math/arithmetic";
import { generateGradeWorksheetPdf, gradeWorksheetDefaults, worksheetPageCount } from "../web/generators/math/gradeWorksheet";

/** The sheets this script can time: builder of the default document and its page count. */
const sheets = {
  arithmetic: { build: () => generateArithmeticPdf({ ...arithmeticDefaults }), pages: () => arithmeticDefaults.pages },
  "grade-worksheet": { build: () => generateGradeWorksheetPdf({ ...gradeWorksheetDefaults }), pages: () => worksheetPageCount(gradeWorksheetDefaults) },
};
type SheetCode = keyof typeof sheets;

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

async function run(reuse: boolean, runs: number, code: SheetCode) {
  // A fresh "page load": new font bytes object, empty picture cache.
  provideCjkFontBytes(new Uint8Array(cjkFontBytesForTests()));
  imageCache.clear();
  setParsedFontReuse(reuse);
  const times: number[] = [];
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const pdf = await sheets[code].build();
    times.push(performance.now() - t0);
    bytes = pdf.byteLength;
  }
  return { first: times[0]!, later: median(times.slice(1)), perPage: bytes / sheets[code].pages() };
}

/** args: runs, "on" | "off", sheet code (arithmetic by default). One mode per process, so "first" really is the first. */
export async function main(args: string[]): Promise<number> {
  const runs = Math.max(3, Number(args[0] ?? 11) || 11);
  const reuse = args[1] !== "off";
  const code: SheetCode = args[2] === "grade-worksheet" ? "grade-worksheet" : "arithmetic";
  // Pictures come from memory so that only the document work is timed.
  const png = makePng(72, 72, (x, y) => [(x * 3) & 255, (y * 3) & 255, 160, 255]);
  setImageFetch(async () => new Response(png as BodyInit, { status: 200 }));
  const log = console.log;
  console.log = () => {};
  let r;
  try {
    r = await run(reuse, runs, code);
  } finally {
    console.log = log;
  }
  const f = (ms: number) => `${ms.toFixed(1)} ms`;
  console.log(
    `${code === "arithmetic" ? "" : `${code} `}parsed-font reuse ${reuse ? "on " : "off"}  ${f(r.first).padStart(17)}   ${f(r.later).padStart(15)}   ${r.perPage.toFixed(0).padStart(14)}`,
  );
  return 0;
}
