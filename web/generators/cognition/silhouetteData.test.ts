// The shadow sheet's outline masks are made from the picture pack; a pack whose pictures
// changed without the masks being made again would pair shadows that look alike.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { flashcardImageUrl } from "../../framework/pictures";
import { matchingTopics } from "./matchingData";
import { outlineMask } from "./makeSilhouettes";
import { silhouetteMasks } from "./silhouetteData";

const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));

describe("silhouette masks", () => {
  it("cover every shadow picture", () => {
    const keys = [...new Set(matchingTopics.flatMap((t) => t.pool))].filter((k) => flashcardImageUrl(k));
    expect(keys.filter((k) => !(k in silhouetteMasks))).toEqual([]);
  });

  it.skipIf(!existsSync(pack))("match the built pack (make them again with makeSilhouettes.ts when not)", () => {
    const stale: string[] = [];
    for (const [key, mask] of Object.entries(silhouetteMasks)) {
      const file = pack + new URL(flashcardImageUrl(key)!).pathname.replace(/^\//, "");
      if (!existsSync(file) || outlineMask(new Uint8Array(readFileSync(file))) !== mask) stale.push(key);
    }
    expect(stale).toEqual([]);
  });
});
