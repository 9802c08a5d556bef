// Solution counting for the sudoku sheet: a puzzle is printed only when it has exactly one.

/**
 * Counts the solutions of a puzzle (0 = blank), stopping as soon as `limit` are found.
 * Bit masks per row, column and box; always fills the blank with the fewest candidates.
 * Example: countSudokuSolutions(puzzle, 2, 2, 2) === 1 for a 4 × 4 puzzle with one solution.
 */
export function countSudokuSolutions(puzzle: readonly (readonly number[])[], bandH: number, stackW: number, limit = 2): number {
  const n = puzzle.length;
  const rows = new Int32Array(n);
  const cols = new Int32Array(n);
  const boxes = new Int32Array(n);
  const boxOf = (r: number, c: number) => Math.floor(r / bandH) * (n / stackW) + Math.floor(c / stackW);
  const blanks: number[] = [];
  for (let r = 0; r < n; r++) {
    for (let c = 0; c < n; c++) {
      const d = puzzle[r]![c]!;
      if (d === 0) {
        blanks.push(r * n + c);
        continue;
      }
      const bit = 1 << (d - 1);
      const b = boxOf(r, c);
      // a clash among the givens: no solution at all
      if ((rows[r]! | cols[c]! | boxes[b]!) & bit) return 0;
      rows[r]! |= bit;
      cols[c]! |= bit;
      boxes[b]! |= bit;
    }
  }
  const full = (1 << n) - 1;
  const bitCount = (x: number) => {
    let k = 0;
    for (; x; x &= x - 1) k++;
    return k;
  };
  let found = 0;
  const walk = (left: number): void => {
    if (left === 0) {
      found++;
      return;
    }
    // the blank with the fewest candidates goes to the end of the open part
    let best = -1;
    let bestFree = 0;
    let bestCount = n + 1;
    for (let i = 0; i < left; i++) {
      const idx = blanks[i]!;
      const r = Math.floor(idx / n);
      const c = idx % n;
      const free = full & ~(rows[r]! | cols[c]! | boxes[boxOf(r, c)]!);
      const k = bitCount(free);
      if (k < bestCount) {
        best = i;
        bestFree = free;
        bestCount = k;
        if (k <= 1) break;
      }
    }
    if (bestCount === 0) return;
    const idx = blanks[best]!;
    blanks[best] = blanks[left - 1]!;
    blanks[left - 1] = idx;
    const r = Math.floor(idx / n);
    const c = idx % n;
    const b = boxOf(r, c);
    for (let free = bestFree; free && found < limit; free &= free - 1) {
      const bit = free & -free;
      rows[r]! |= bit;
      cols[c]! |= bit;
      boxes[b]! |= bit;
      walk(left - 1);
      rows[r]! &= ~bit;
      cols[c]! &= ~bit;
      boxes[b]! &= ~bit;
    }
    blanks[left - 1] = blanks[best]!;
    blanks[best] = idx;
  };
  walk(blanks.length);
  return found;
}

/** True when the givens around a blank leave it one digit: blanking it keeps the solution unique. */
export function onlyCandidate(puzzle: number[][], r: number, c: number, bandH: number, stackW: number): boolean {
  const n = puzzle.length;
  let seen = 0;
  for (let k = 0; k < n; k++) seen |= (1 << puzzle[r]![k]!) | (1 << puzzle[k]![c]!);
  const r0 = r - (r % bandH);
  const c0 = c - (c % stackW);
  for (let i = r0; i < r0 + bandH; i++) for (let j = c0; j < c0 + stackW; j++) seen |= 1 << puzzle[i]![j]!;
  // bit 0 stands for blanks; digits 1..n use bits 1..n
  const free = ~(seen >> 1) & ((1 << n) - 1);
  return free !== 0 && (free & (free - 1)) === 0;
}
