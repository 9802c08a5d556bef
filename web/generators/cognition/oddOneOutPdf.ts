import type { GenerateOptions, SheetBuilder } from "../../framework/contract";
import { color, themeInk } from "../../framework/document";
import { countTopicKeys, countTopicRows, drawAnswerEllipse } from "../../framework/countTopics";
import { mulberry32, shuffle } from "../../framework/random";
import { drawingOf, drawingsOf, poolWalk, takeDistinct } from "./pictureDrawings";
import {
  clampChoice,
  clampCount,
  clampTopic,
  drawSkeletonSheet,
  pageSeed,
  rowBoxes,
  seedOr1,
  type SheetParams,
  sheetSwitches,
  type SkeletonSheetText,
  standardTitle,
  storedCountCap,
} from "./pictureRowPage";

// ---------------------------------------------------------------------------
// 1. Params and defaults

export interface OddOneOutParams extends SheetParams {
  groupSize: number;
  rows: number;
}

export const oddOneOutDefaults: OddOneOutParams = {
  topic: "random",
  groupSize: 6,
  rows: 5,
  count: 4,
  withAnswer: false,
  decorate: true,
  seed: 1,
};

export const oddOneOutGroupChoices = [5, 6] as const;
export const oddOneOutRowChoices = [4, 5, 6] as const;

/** Every pool laid end to end, repeats counted. */
export const allPoolsLength = countTopicRows.reduce((n, t) => n + t.pool.length, 0);

export function oddOneOutLimit(topic: string, rows: number, groupSize: number): number {
  const P = topic === "random" ? allPoolsLength : (countTopicRows.find((t) => t.key === topic)?.pool.length ?? allPoolsLength);
  return Math.ceil(P / (rows * (groupSize - 1)));
}

export function normalizeOddOneOutParams(raw: Partial<OddOneOutParams> | null | undefined): OddOneOutParams {
  const p = { ...oddOneOutDefaults, ...(raw ?? {}) };
  return {
    ...p,
    topic: clampTopic(p.topic),
    groupSize: clampChoice(p.groupSize, oddOneOutGroupChoices, oddOneOutDefaults.groupSize),
    rows: clampChoice(p.rows, oddOneOutRowChoices, oddOneOutDefaults.rows),
    count: clampCount(p.count, oddOneOutDefaults.count, storedCountCap),
    ...sheetSwitches(p),
  };
}

export function oddOneOutPageCount(raw: OddOneOutParams): number {
  return Math.max(1, normalizeOddOneOutParams(raw).count);
}

// ---------------------------------------------------------------------------
// 2. Content

export interface OddOneOutRow {
  slugs: string[];
  oddIndex: number;
}

function poolOf(key: string): readonly string[] {
  return countTopicRows.find((t) => t.key === key)!.pool;
}

export interface TopicFamily {
  /** Topics sharing no picture with the family, in table order: where the odd picture comes from. */
  others: string[];
  /** Every drawing of the family's pools. */
  drawings: Set<string>;
}

const families = new Map<string, TopicFamily>();

/**
 * A topic's family: the topics whose pools share a picture with its pool (wild animals
 * hold farm animals and dog breeds, the farm holds a tractor). An odd picture from the
 * family would not be odd, so it comes from a topic outside it and draws no family picture.
 */
export function topicFamily(topic: string): TopicFamily {
  let f = families.get(topic);
  if (!f) {
    const own = drawingsOf(poolOf(topic));
    const members = countTopicRows.filter((t) => t.pool.some((k) => own.has(drawingOf(k))));
    const inFamily = new Set(members.map((t) => t.key));
    f = {
      others: countTopicKeys.filter((k) => !inFamily.has(k)),
      drawings: drawingsOf(members.flatMap((t) => t.pool)),
    };
    families.set(topic, f);
  }
  return f;
}

/**
 * The page's window and what follows it: a small pool runs out before the page's last rows,
 * so the walk goes on into the pool's following passes and every row gets its pictures.
 */
function rowWalk(pool: readonly string[], k: number, base: number, page: number): string[] {
  const walk = poolWalk(pool, k, base, page);
  const block = Math.floor((page * k) / Math.max(1, pool.length));
  for (let pass = 2; walk.length < k + pool.length && pool.length > 0; pass++) walk.push(...shuffle(pool, mulberry32(base + (block + pass) * 1237)));
  return walk;
}

export function buildOddOneOutPage(raw: OddOneOutParams, page: number): OddOneOutRow[] {
  const p = normalizeOddOneOutParams(raw);
  const g = mulberry32(pageSeed(p.seed, page));
  const per = p.groupSize - 1;
  const random = p.topic === "random";
  if (!random) poolOf(p.topic); // an unknown topic fails here, as the pick would
  const window = random ? [] : rowWalk(poolOf(p.topic), p.rows * per, seedOr1(p.seed) * 7919, page);
  const rows: OddOneOutRow[] = [];
  for (let l = 0; l < p.rows; l++) {
    const main = random ? countTopicKeys[Math.floor(g() * countTopicKeys.length)]! : p.topic;
    const { others, drawings } = topicFamily(main);
    const odd = others[Math.floor(g() * others.length)]!;
    // A row's share of the window, passing over a key drawn like one already in the row.
    const mainKeys = random ? takeDistinct(shuffle(poolOf(main), g), per) : takeDistinct(window.slice(l * per), per);
    const oddPool = shuffle(poolOf(odd), g);
    const oddKey = oddPool.find((k) => !drawings.has(drawingOf(k))) ?? oddPool[0]!;
    const all = [...mainKeys, oddKey];
    // Shuffle positions: the odd key may also stand among the main keys.
    const order = shuffle(
      all.map((_, i) => i),
      g,
    );
    rows.push({ slugs: order.map((i) => all[i]!), oddIndex: order.indexOf(mainKeys.length) });
  }
  return rows;
}

// ---------------------------------------------------------------------------
// 3. Drawing

const ROW_GAP = 10;
export const BOX_X = 50;
export const BOX_WIDTH = 495;

export function oddOneOutCells(groupSize: number, rowHeight: number): { q: number; size: number; centres: number[] } {
  const q = BOX_WIDTH / groupSize;
  const size = Math.min(0.74 * q, 0.78 * rowHeight);
  return { q, size, centres: Array.from({ length: groupSize }, (_, i) => BOX_X + i * q + q / 2) };
}

const pageWords: SkeletonSheetText = {
  title: { cjk: "找不同种类", english: "Odd One Out" },
  ...standardTitle,
  instruction: { cjk: "圈出每行不一样的那一个", english: "Circle the odd one" },
  footer: { cjk: "看一看，每行有一个和别的不同种类，把它圈出来！", english: "Circle the one that doesn't belong." },
  answerFooter: "答案版（红圈为异类物品）",
};

export async function generateOddOneOutPdf(raw: OddOneOutParams, options: GenerateOptions = {}): Promise<Uint8Array> {
  const params = normalizeOddOneOutParams(raw);
  const boxes = rowBoxes(params.rows, ROW_GAP);
  return drawSkeletonSheet("odd-one-out", raw, options, params, oddOneOutPageCount(params), pageWords, async (page, i, theme, sheet) => {
    const rows = buildOddOneOutPage(params, i);
    for (let r = 0; r < rows.length; r++) {
      const row = rows[r]!;
      const at = boxes[r]!;
      page.drawRectangle({ x: BOX_X, y: at.y, width: BOX_WIDTH, height: at.height, borderColor: color(themeInk(theme, 0.22)), borderWidth: 1 });
      const cells = oddOneOutCells(params.groupSize, at.height);
      const s = cells.size;
      const drawn: boolean[] = [];
      for (let k = 0; k < row.slugs.length; k++) {
        const pic = await sheet.image(row.slugs[k]!);
        if (pic) page.drawImage(pic, { x: cells.centres[k]! - s / 2, y: at.middle - s / 2, width: s, height: s });
        drawn.push(pic !== null);
      }
      // The odd one is odd only beside at least two of the family it differs from.
      const familyDrawn = drawn.filter((d, k) => d && k !== row.oddIndex).length;
      if (params.withAnswer && drawn[row.oddIndex] && familyDrawn >= 2) drawAnswerEllipse(page, cells.centres[row.oddIndex]!, at.middle, 0.6 * s, 0.6 * s, 1.6);
    }
  });
}

export const oddOneOutPdf: SheetBuilder<OddOneOutParams> = { code: "odd-one-out", generatePdf: generateOddOneOutPdf };
