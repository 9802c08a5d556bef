import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl, imageCache } from "../../framework/pictures";
import { drawnImages, injectPictures, pageOperators, resetPictures } from "../cognition/sheetReadBack";
import { cardRangeText, pickShuffledCards } from "./cardPicker";
import {
  measureWordCards,
  measureWordGroups,
  measureWordRows,
  measureWordsDefaults,
  measureWordsGenerator,
  measureWordsPageCount,
  measureWordsSlots,
  measureWordsTheme,
  measureWordsThemes,
  normalizeMeasureWordsParams,
  phraseBaseSize,
  pickMeasureWordCards,
  type MeasureWordsParams,
} from "./measureWords";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = injectPictures();
beforeAll(() => provideCjkFontBytes(cjkFontBytesForTests()));
afterEach(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  resetPictures(pictures);
  imageCache.clear();
});

// pdf.js reads blank runs (the ideographic blanks included) back as one blank.
const squash = (s: string) => s.replace(/[\s\u3000]+/g, " ");
const params = (patch: Partial<MeasureWordsParams> = {}): MeasureWordsParams => ({ ...measureWordsDefaults, ...patch });

// Every card as the phrase a teacher checks: measure word + noun.
const expectedPhrases = [
  "朵云 朵玫瑰花 朵向日葵 朵樱花 朵蘑菇 朵郁金香 朵荷花 朵薰衣草 朵木槿花",
  "片树叶 片面包 片雪花 片枫叶 片芝士 片披萨 片药片",
  "棵大树 棵白菜 棵小草 棵椰子树 棵仙人掌 棵竹子 棵圣诞树 棵常青树",
  "根油条 根香蕉 根胡萝卜 根玉米 根棒棒糖 根大葱 根韭菜 根芹菜 根芦笋",
  "支铅笔 支毛笔 支蜡笔 支钢笔 支口红 支小号 支萨克斯 支蜡烛 支魔法棒 支烟花棒",
  "张纸 张报纸 张邮票 张床 张地图 张票 张便条",
  "本书 本字典 本笔记本 本日历 本漫画书 本账本",
  "把叉子 把刀 把雨伞 把勺子 把牙刷 把锤子 把斧头 把锁 把扫把 把剪刀 把小提琴 把班卓琴",
  "顶帽子 顶皇冠 顶头盔 顶帐篷 顶毕业帽 顶礼帽",
  "副眼镜 副手套 副扑克牌 副墨镜 副护目镜 副弓箭",
  "对耳环 对翅膀",
  "盒抽纸 盒巧克力 盒月饼 盒礼物 盒饼干 盒便当 盒寿司 盒饺子",
  "碗米饭 碗面条 碗汤 碗粥",
  "个包子 个苹果 个橘子 个桃子 个西瓜 个皮球 个气球 个蝴蝶结 个吸管杯 个奶瓶 个手电筒 个调色盘 个草莓",
  "块牛肉 块石头 块肥皂 块橡皮 块蛋糕 块纸杯蛋糕 块甜甜圈 块冰淇淋 块生姜",
  "串葡萄 串糖葫芦 串钥匙 串烤串 串佛珠 串鞭炮",
  "辆自行车 辆汽车 辆公交车 辆消防车 辆电车 辆拖拉机 辆出租车",
  "艘游艇 艘帆船 艘独木舟 艘渡轮 艘邮轮 艘快艇",
  "架飞机 架直升机 架钢琴 架照相机",
  "匹小马 匹斑马 匹独角兽",
  "头牛 头猪 头狮子 头大象 头骆驼 头长颈鹿 头犀牛 头河马 头大猩猩 头豹子 头鹿",
  "只猫 只小狗 只小鸡 只兔子 只小鸟 只蝴蝶 只蜜蜂 只老虎 只企鹅 只鸭子 只公鸡 只猫头鹰 只鹦鹉 只天鹅 只孔雀 只青蛙 只乌龟 只蜗牛 只狐狸 只熊猫 只猴子 只松鼠 只刺猬 只狼",
  "条鱼 条蛇 条毛巾 条围巾 条裤子 条毛毛虫 条虫子 条龙 条鳗鱼 条鳄鱼 条领带 条短裤",
  "座房子 座山 座桥 座城堡 座火山 座塔 座博物馆 座医院 座教堂 座工厂",
  "杯热茶 杯咖啡 杯果汁 杯牛奶 杯奶茶 杯饮品 杯啤酒",
  "瓶矿泉水 瓶香槟 瓶清酒 瓶蜂蜜 瓶洗手液 瓶洗发水",
  "件T恤 件毛衣 件外套 件礼服 件和服 件纱丽",
  "双袜子 双运动鞋 双筷子 双靴子 双高跟鞋 双凉鞋 双溜冰鞋 双冰刀鞋",
  "粒樱桃 粒蓝莓 粒糖果 粒珍珠 粒米粒",
  "枝松枝",
  "盏灯笼 盏台灯 盏灯泡",
  "幅画 幅世界地图 幅卷轴 幅油画",
  "首歌曲 首乐曲 首民谣 首古诗",
  "间教室 间办公室",
  "段视频 段公路 段铁路",
].join(" ").split(" ");

describe("the card table", () => {
  it("pairs every noun with its standard measure word, group by group", () => {
    expect(measureWordCards.map((c) => c.primary + c.word)).toEqual(expectedPhrases);
    expect(measureWordCards.every((c) => c.group === c.primary)).toBe(true);
    expect(measureWordGroups).toEqual([...new Set(measureWordCards.map((c) => c.primary))]);
    expect(measureWordGroups).toHaveLength(35);
  });

  it.each([
    ["小提琴", "把"], ["短裤", "条"], ["蜡烛", "支"], ["蝴蝶结", "个"], ["吸管杯", "个"], ["奶瓶", "个"], ["手电筒", "个"], ["调色盘", "个"],
  ])("mends %s to 一%s", (word, primary) => {
    expect(measureWordCards.filter((c) => c.word === word).map((c) => c.primary)).toEqual([primary]);
  });

  it("drops the nouns whose measure word has no group (花束, 彩虹, 卡拉OK, 电影, 火车)", () => {
    for (const word of ["花束", "彩虹", "卡拉OK", "电影", "火车"]) expect(measureWordCards.some((c) => c.word === word)).toBe(false);
  });

  it("draws the noun itself: 大葱 a scallion, the hospital page theme a hospital; every picture is in the table", () => {
    expect(measureWordCards.find((c) => c.word === "大葱")!.slug).toBe("scallion");
    expect(measureWordsThemes[18]).toMatchObject({ title: "医院", start: "hospital" });
    expect(measureWordsThemes).toHaveLength(32);
    const keys = [...measureWordCards.map((c) => c.slug), ...measureWordsThemes.flatMap((t) => [t.start, t.end, ...t.ambient])];
    expect(keys.filter((k) => !flashcardImageUrl(k))).toEqual([]);
  });
});

describe("the card picker", () => {
  it("takes one shuffle in order and starts it again when it runs out", () => {
    const rows = measureWordRows("对");
    const picked = pickShuffledCards(rows, 7, 5);
    expect(new Set(picked.slice(0, 2).map((c) => c.word)).size).toBe(2);
    expect(picked.slice(2, 4)).toEqual(picked.slice(0, 2));
    expect(picked[6]).toEqual(picked[0]);
    expect(pickShuffledCards(rows, 7, 0)).toEqual(pickShuffledCards(rows, 7, 1));
    expect(pickShuffledCards([], 5, 1)).toEqual([]);
    expect(pickShuffledCards(rows, 0, 1)).toEqual([]);
  });

  it("the whole table shuffled for all groups: no card twice within the table's size", () => {
    const picked = pickMeasureWordCards(params({ count: measureWordCards.length }));
    expect(new Set(picked.map((c) => c.primary + c.word)).size).toBe(measureWordCards.length);
    expect(pickMeasureWordCards(params({ seed: 9 }))).not.toEqual(pickMeasureWordCards(params({ seed: 10 })));
  });

  it("range texts", () => {
    expect(cardRangeText(9, 1, 9)).toBe("第 9 / 9 卡");
    expect(cardRangeText(1, 6, 12)).toBe("第 1-6 / 12 卡");
  });
});

describe("params and layout", () => {
  it.each([
    [{ perPage: 0 }, { perPage: 6 }],
    [{ perPage: 7 }, { perPage: 6 }],
    [{ perPage: 12 }, { perPage: 12 }],
    [{ count: 0 }, { count: 1 }],
    [{ count: -3 }, { count: 1 }],
    [{ count: 1e9 }, { count: 600 }],
    [{ count: Number.NaN }, { count: 12 }],
    [{ group: "狗" }, { group: "all" }],
    [{ group: "对" }, { group: "对" }],
  ] as [Partial<MeasureWordsParams>, Partial<MeasureWordsParams>][])("stored %j reads as %j", (stored, read) => {
    expect(normalizeMeasureWordsParams(params(stored))).toMatchObject(read);
  });

  it("page counts, slots and phrase sizes", () => {
    expect(measureWordsPageCount(params())).toBe(2);
    expect(measureWordsPageCount(params({ perPage: 0 }))).toBe(2);
    expect(measureWordsPageCount(params({ count: 13, perPage: 12 }))).toBe(2);
    const s12 = measureWordsSlots(12);
    expect(s12).toHaveLength(12);
    expect(s12[0]!.w).toBeCloseTo(155.67, 2);
    expect(s12[0]!.h).toBeCloseTo(123.75, 2);
    expect(phraseBaseSize(s12[0]!.w)).toBe(18);
    expect(phraseBaseSize(measureWordsSlots(6)[0]!.w)).toBe(22);
    expect(measureWordsSlots(6)[1]!.x).toBeGreaterThan(measureWordsSlots(6)[0]!.x);
    expect(measureWordsSlots(6)[2]!.y).toBeLessThan(measureWordsSlots(6)[0]!.y);
    expect(measureWordsTheme(1, 0)).toBe(measureWordsThemes[37 % 32]);
  });
});

describe("the sheet", () => {
  it("defaults: two pages of six cards with their subtitle, blanks in practice, words in the answer version", async () => {
    const cards = pickMeasureWordCards(params());
    const practice = await readPdf(await measureWordsGenerator.generatePdf(params()));
    expect(practice).toHaveLength(2);
    expect(practice[0]!.text).toContain(squash("全部 35 族混合    每页 6 卡    共 12 卡"));
    expect(practice[0]!.text).toContain("第 1-6 / 12 卡");
    expect(practice[1]!.text).toContain("第 7-12 / 12 卡");
    expect(practice[0]!.text).toContain("（训练版）");
    expect(practice[0]!.text).toContain("看一看，想一想，把量词填进括号里");
    for (const [i, c] of cards.entries()) expect(practice[Math.floor(i / 6)]!.text).toContain(squash(`一（\u3000\u3000\u3000）${c.word}`));
    const answer = await readPdf(await measureWordsGenerator.generatePdf(params(), { withAnswer: true }));
    expect(answer[0]!.text).toContain("（答案版）");
    for (const [i, c] of cards.entries()) expect(answer[Math.floor(i / 6)]!.text).toContain(`一（${c.primary}）${c.word}`);
  });

  it("the answer version of every card shows its own measure word", async () => {
    const all = params({ count: measureWordCards.length, perPage: 12 });
    const cards = pickMeasureWordCards(all);
    const pages = await readPdf(await measureWordsGenerator.generatePdf(all, { withAnswer: true }));
    expect(pages).toHaveLength(Math.ceil(cards.length / 12));
    const missing = cards.filter((c, i) => !pages[Math.floor(i / 12)]!.text.includes(`一（${c.primary}）${c.word}`));
    expect(missing).toEqual([]);
  });

  it("group 对 with 9 cards at 8 a page: the shuffle repeated, two pages, the last 第 9 / 9 卡", async () => {
    const pages = await readPdf(await measureWordsGenerator.generatePdf(params({ group: "对", count: 9, perPage: 8 })));
    expect(pages).toHaveLength(2);
    expect(pages[0]!.text).toContain("量词族：对");
    expect(pages[1]!.text).toContain("第 9 / 9 卡");
  });

  it("a missing picture leaves the grey 图 in its card; the others are drawn in their squares", async () => {
    const cards = pickMeasureWordCards(params());
    pictures.missing.add(cards[0]!.slug);
    const bytes = await measureWordsGenerator.generatePdf(params({ decorate: false }));
    const [text] = await readPdf(bytes);
    expect(text!.text).toContain("图");
    const ops = await pageOperators(bytes);
    const slots = measureWordsSlots(6);
    const inSlots = drawnImages(ops[0]!).filter((im) => slots.some((s) => im.x >= s.x && im.x + im.width <= s.x + s.w && im.y >= s.y && im.y + im.height <= s.y + s.h));
    expect(inSlots).toHaveLength(cards.slice(0, 6).filter((c) => c.slug !== cards[0]!.slug).length);
  });

  it("without the CJK font the English title, tag and footer", async () => {
    provideCjkFontBytes(null);
    const [page] = await readPdf(await measureWordsGenerator.generatePdf(params(), { withAnswer: true }));
    expect(page!.text).toContain("Measure Words");
    expect(page!.text).toContain("(Answers)");
    expect(page!.text).toContain("Check the answers.");
    expect(page!.text).toContain("6/page · total 12");
  });

  it("a stored perPage of 0 still ends: pages as for 6", async () => {
    const doc = await PDFDocument.load(await measureWordsGenerator.generatePdf(params({ perPage: 0 })));
    expect(doc.getPageCount()).toBe(2);
  });
});

describe("pictures that show the phrase", () => {
  // Cards whose old picture named another thing (a shower head for 洗发水) or one piece where the
  // measure word is a box or a bunch: each now has a picture of the phrase itself, drawn for it.
  const mended: readonly [phrase: string, old: string][] = [
    ["瓶洗发水", "shower"], ["盏台灯", "diya-lamp"], ["粒珍珠", "gem-stone"], ["粒米粒", "cooked-rice"], ["幅油画", "artist-palette"],
    ["朵薰衣草", "herb"], ["间教室", "school"], ["间办公室", "office-building"], ["盒饼干", "cookie"], ["盒月饼", "moon-cake"],
    ["盒寿司", "sushi"], ["盒饺子", "dumpling"], ["盒巧克力", "chocolate"], ["串钥匙", "key"], ["串鞭炮", "firecracker"],
  ];
  it.each(mended)("一%s has a picture of its own, not %s", async (phrase, old) => {
    const { default: table } = await import("../../../content/tables/flashcard.tsv?raw");
    const rows = new Map(table.split("\n").map((l: string) => l.split("\t")).map((c: string[]) => [c[1], c]));
    const card = measureWordCards.find((c) => c.primary + c.word === phrase)!;
    expect(card.slug).not.toBe(old);
    const row = rows.get(card.slug)!;
    // our drawing of the phrase (or the Iconify desk lamp), stored under a key no other card uses
    expect(row[2]).toMatch(/^(draw|icon):/);
    expect(measureWordCards.filter((c) => c.slug === card.slug)).toHaveLength(1);
    expect(flashcardImageUrl(card.slug)).toBeTruthy();
  });
});
