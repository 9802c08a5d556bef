import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { allCountTopicImageKeys, countTopicKeys } from "../../framework/countTopics";
import { flashcardImageUrl } from "../../framework/pictures";
import { buildCircleTargetPage, circleTargetDefaults, circleTargetGenerator, circleTargetName, circleTargetPageCount } from "./circleTarget";
import { injectPictures } from "./sheetReadBack";

// A child circles what the list names, recognising each named thing from its picture: a list
// never names a thing twice, a picture carries one name on a page, a target's picture is not
// another key's picture under another name, and no distractor shares a target's picture or name.
// Pictures are compared by the pack's bytes, not by key.

vi.setConfig({ testTimeout: 300_000 });

const pack = fileURLToPath(new URL("../../../build/content/", import.meta.url));
const pictureOf = new Map<string, string | null>();
function picture(key: string): string | null {
  if (!pictureOf.has(key)) {
    const url = flashcardImageUrl(key);
    const file = url ? pack + new URL(url).pathname.slice(1) : "";
    pictureOf.set(key, url && existsSync(file) ? createHash("sha1").update(readFileSync(file)).digest("hex") : null);
  }
  return pictureOf.get(key)!;
}

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  injectPictures();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

describe("circle-target names a child can say from the picture", () => {
  it("the pack is there", () => expect(existsSync(pack + "mirelo/flashcard")).toBe(true));

  it("the printed lists never name a thing twice (every topic, 2, 4 and 6 groups)", async () => {
    const wrong: string[] = [];
    for (const topic of ["random", ...countTopicKeys])
      for (const groupsPerPage of [2, 4, 6])
        for (const seed of [1, 2, 3]) {
          const params = { ...circleTargetDefaults, topic, groupsPerPage, seed };
          const text = await readPdf(await circleTargetGenerator.generatePdf(params));
          text.forEach((p, i) => {
            const lists = [...p.text.matchAll(/圈出：([^\n]+?)(?=圈出：|看清每个小框|答案版|禾 页|\n|$)/g)].map((m) => m[1]!.split("、").map((s) => s.trim()));
            if (lists.length !== groupsPerPage) wrong.push(`${topic} ${groupsPerPage} seed ${seed} page ${i + 1}: ${lists.length} lists`);
            for (const l of lists) if (new Set(l).size !== l.length) wrong.push(`${topic} ${groupsPerPage} seed ${seed} page ${i + 1}: ${l.join("、")}`);
          });
        }
    expect(wrong.slice(0, 10)).toEqual([]);
  });

  it("one picture one name on a page; no target pictured as another name; distractors unlike the targets", () => {
    // Which names each picture goes by in the whole catalogue.
    const names = new Map<string, Set<string>>();
    for (const k of allCountTopicImageKeys()) {
      const pic = picture(k);
      if (!pic) continue;
      if (!names.has(pic)) names.set(pic, new Set());
      names.get(pic)!.add(circleTargetName(k));
    }
    const wrong: string[] = [];
    let groups = 0;
    for (const topic of ["random", ...countTopicKeys])
      for (const groupsPerPage of [2, 4, 6])
        for (let seed = 1; seed <= 15; seed++) {
          const params = { ...circleTargetDefaults, topic, groupsPerPage, seed };
          for (let page = 0; page < circleTargetPageCount(params); page++) {
            const onPage = new Map<string, string>();
            for (const g of buildCircleTargetPage(params, page)) {
              groups++;
              const at = `${topic} ${groupsPerPage} seed ${seed} page ${page + 1}`;
              const targetNames = g.targetSlugs.map(circleTargetName);
              const targetPictures = new Set(g.targetSlugs.map(picture).filter(Boolean));
              for (const t of g.targetSlugs) {
                const pic = picture(t);
                if (!pic) continue;
                const name = circleTargetName(t);
                if (names.get(pic)!.size > 1) wrong.push(`${at}: ${t} (${name}) is pictured as ${[...names.get(pic)!].join("/")}`);
                if (onPage.has(pic) && onPage.get(pic) !== name) wrong.push(`${at}: one picture named ${onPage.get(pic)} and ${name}`);
                onPage.set(pic, name);
              }
              if (new Set(targetNames).size !== targetNames.length) wrong.push(`${at}: names ${targetNames.join("、")}`);
              if (targetPictures.size !== g.targetSlugs.filter(picture).length) wrong.push(`${at}: a target picture twice`);
              for (const it of g.items.filter((i) => !i.isTarget)) {
                const name = circleTargetName(it.slug);
                if (targetPictures.has(picture(it.slug)!)) wrong.push(`${at}: distractor ${it.slug} pictured as a target`);
                if (targetNames.some((n) => name === n || name.endsWith(n))) wrong.push(`${at}: distractor ${it.slug} named ${name} beside ${targetNames.join("、")}`);
              }
            }
          }
        }
    expect(groups).toBeGreaterThan(3000);
    expect(wrong.slice(0, 10)).toEqual([]);
  });
});
