// Test helpers shared by the puzzle sheets' tests (Node only).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

let drawn: Set<string> | undefined;

/** Keys the picture pack draws: rows of its key table whose picture column is not empty. */
export function packDrawnKeys(): Set<string> {
  if (!drawn) {
    const table = readFileSync(fileURLToPath(new URL("../../../content/tables/flashcard.tsv", import.meta.url)), "utf8");
    drawn = new Set();
    for (const line of table.split("\n")) {
      if (line.startsWith("#") || line.startsWith("folder\t")) continue;
      const [, key, picture] = line.split("\t");
      if (key && picture && picture.trim()) drawn.add(key);
    }
  }
  return drawn;
}
