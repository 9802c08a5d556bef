// Times sudoku generation for 9×9 hard at 40 puzzles: the puzzles alone (makeSudoku) and the
// whole document (generateSudokuPdf), median over runs. Usage:
//   node scripts/vite-run.mjs scripts/bench-sudoku.ts [runs]
import { provideCjkFontBytes } from "../web/framework/fonts";
import { setImageFetch } from "../web/framework/pictures";
import { cjkFontBytesForTests, makePng } from "../web/framework/nodeSupport";
import { generateSudokuPdf, makeSudoku, sudokuDefaults, type SudokuParams } from "../web/generators/puzzles/sudoku";

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2]! : (s[s.length / 2 - 1]! + s[s.length / 2]!) / 2;
};

export async function main(args: string[]): Promise<number> {
  const runs = Math.max(3, Number(args[0] ?? 9) || 9);
  provideCjkFontBytes(cjkFontBytesForTests());
  const png = makePng(72, 72, (x, y) => [(x * 3) & 255, (y * 3) & 255, 160, 255]);
  setImageFetch(async () => new Response(png as BodyInit, { status: 200 }));
  const log = console.log;
  console.log = () => {};
  const puzzleTimes: number[] = [];
  const docTimes: number[] = [];
  try {
    for (let run = 0; run < runs; run++) {
      const params: SudokuParams = { ...sudokuDefaults, size: 9, difficulty: "hard", count: 40, perPage: 1, seed: run + 1 };
      let t0 = performance.now();
      for (let q = 0; q < 40; q++) makeSudoku(params, q);
      puzzleTimes.push(performance.now() - t0);
      t0 = performance.now();
      await generateSudokuPdf(params);
      docTimes.push(performance.now() - t0);
    }
  } finally {
    console.log = log;
  }
  console.log(`9x9 hard, 40 puzzles, ${runs} seeds: makeSudoku x40 median ${median(puzzleTimes).toFixed(1)} ms (max ${Math.max(...puzzleTimes).toFixed(1)} ms); generateSudokuPdf median ${median(docTimes.slice(1)).toFixed(1)} ms (first ${docTimes[0]!.toFixed(1)} ms)`);
  return 0;
}
