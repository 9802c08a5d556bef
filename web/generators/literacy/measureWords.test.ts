import { describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import { provideCjkFontBytes } from "../../framework/fonts";
import { readPdf } from "../../framework/nodeSupport";
import { flashcardImageUrl } from "../../framework/pictures";
import { drawnImages, pageOperators } from "../cognition/sheetReadBack";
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
import { useSheetTestHost } from "../../framework/sheetTestHost";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

const pictures = useSheetTestHost();

// pdf.js reads blank runs (the ideographic blanks included) back as one blank.
const squash = (s: string) => s.replace(/[\s\u3000]+/g, " ");
const params = (patch: Partial<MeasureWordsParams> = {}): MeasureWordsParams => ({ ...measureWordsDefaults, ...patch });

// The measure words a teacher accepts with each noun, as a dictionary gives them (the usual one
// first), written out by kind of thing rather than from the card table: a card whose measure word
// is not among its noun's fails, and so does a noun nobody has looked up.
const dictionary = new Map(
  `
  猫:只 小狗:只条 小鸡:只 兔子:只 小鸟:只 蝴蝶:只 蜜蜂:只 老虎:只头 企鹅:只 鸭子:只 公鸡:只 猫头鹰:只 鹦鹉:只
  天鹅:只 孔雀:只 青蛙:只 乌龟:只 蜗牛:只 狐狸:只 熊猫:只 猴子:只 松鼠:只 刺猬:只 狼:只头匹 牛:头 猪:头
  狮子:头只 大象:头 骆驼:头匹 长颈鹿:头只 犀牛:头 河马:头 大猩猩:只头 豹子:只头 鹿:头只 小马:匹 斑马:匹
  独角兽:匹头只 鱼:条 蛇:条 毛毛虫:条 虫子:条 龙:条 鳗鱼:条 鳄鱼:条只

  玫瑰花:朵枝 向日葵:朵棵 樱花:朵 蘑菇:朵个 郁金香:朵枝 荷花:朵枝 薰衣草:株束枝朵 木槿花:朵 花束:束 树叶:片
  枫叶:片 大树:棵 白菜:棵 小草:棵株 椰子树:棵 仙人掌:棵株盆 竹子:棵根 圣诞树:棵 常青树:棵 松枝:枝根

  云:朵片 雪花:片朵 彩虹:道 石头:块 山:座 火山:座 房子:座栋间所 桥:座 城堡:座 塔:座 博物馆:座 医院:座所家
  教堂:座 工厂:座家 教室:间 办公室:间 公路:条段 铁路:条段

  面包:片块个 芝士:片块 披萨:片块张个 油条:根 香蕉:根个串 胡萝卜:根 玉米:根个 大葱:根棵 韭菜:根棵 芹菜:根棵
  芦笋:根 生姜:块 棒棒糖:根支个 巧克力:块盒 月饼:个块盒 饼干:块盒包 便当:份盒个 寿司:个份盒 饺子:个盘碗盒
  米饭:碗 面条:碗根 汤:碗 粥:碗 包子:个 苹果:个 橘子:个 桃子:个 西瓜:个 草莓:个颗 牛肉:块 蛋糕:块个
  纸杯蛋糕:个块 甜甜圈:个块 冰淇淋:个支盒杯块 葡萄:串颗粒 糖葫芦:串 烤串:串 樱桃:颗粒个 蓝莓:颗粒 糖果:颗粒块
  米粒:粒 热茶:杯壶 咖啡:杯 果汁:杯瓶 牛奶:杯瓶盒 奶茶:杯 饮品:杯 啤酒:杯瓶 矿泉水:瓶 香槟:瓶杯 清酒:瓶杯
  蜂蜜:瓶罐

  药片:片粒 铅笔:支枝根 毛笔:支枝 蜡笔:支根 钢笔:支枝 口红:支 蜡烛:支根枝 魔法棒:根支 烟花棒:根支 纸:张
  报纸:张份 邮票:张枚 床:张 地图:张幅 票:张 便条:张 书:本 字典:本 笔记本:本 日历:本 漫画书:本 账本:本
  叉子:把 刀:把 雨伞:把 勺子:把 牙刷:把支 锤子:把 斧头:把 锁:把 扫把:把 剪刀:把 钥匙:把串 帽子:顶 皇冠:顶
  头盔:顶 帐篷:顶 毕业帽:顶 礼帽:顶 眼镜:副 墨镜:副 护目镜:副 手套:副双只 扑克牌:副张 弓箭:副把张
  耳环:对副只 翅膀:对双只 抽纸:盒包张 礼物:份个盒 皮球:个 气球:个只 蝴蝶结:个 吸管杯:个只 奶瓶:个只
  手电筒:个支把 调色盘:个块 肥皂:块 橡皮:块 佛珠:串 鞭炮:串挂 毛巾:条 围巾:条 裤子:条 短裤:条 领带:条
  洗手液:瓶 洗发水:瓶 T恤:件 毛衣:件 外套:件 礼服:件套 和服:件 纱丽:件 袜子:双只 运动鞋:双只 筷子:双根
  靴子:双只 高跟鞋:双只 凉鞋:双只 溜冰鞋:双只 冰刀鞋:双只 珍珠:颗粒 灯笼:盏个 台灯:盏个 灯泡:个只盏
  画:幅张 世界地图:幅张 卷轴:幅卷 油画:幅张

  小号:支把 萨克斯:支把 小提琴:把 班卓琴:把 钢琴:架台 歌曲:首 乐曲:首 民谣:首 古诗:首 视频:段个 电影:部场
  卡拉OK:

  自行车:辆 汽车:辆 公交车:辆 消防车:辆 电车:辆 拖拉机:辆台 出租车:辆 火车:列节 游艇:艘 帆船:艘只条
  独木舟:艘只条 渡轮:艘 邮轮:艘 快艇:艘 飞机:架 直升机:架 照相机:架台部
  `
    .trim()
    .split(/\s+/)
    .map((entry) => entry.split(":") as [string, string])
    .map(([noun, words]) => [noun, [...words]] as const),
);

describe("the card table", () => {
  it("pairs every noun with a measure word a teacher accepts, group by group", () => {
    const unknown = measureWordCards.filter((c) => !dictionary.has(c.word)).map((c) => c.word);
    expect(unknown, "nouns to look up first").toEqual([]);
    const wrong = measureWordCards.filter((c) => !dictionary.get(c.word)!.includes(c.primary)).map((c) => `一${c.primary}${c.word} (say ${dictionary.get(c.word)!.join("/")})`);
    expect(wrong).toEqual([]);
    expect(new Set(measureWordCards.map((c) => c.primary + c.word)).size).toBe(measureWordCards.length);
    expect(measureWordCards.every((c) => c.group === c.primary)).toBe(true);
    expect(measureWordGroups).toEqual([...new Set(measureWordCards.map((c) => c.primary))]);
    // Group by group: each group's cards stand together.
    expect(measureWordGroups.flatMap((g) => measureWordCards.filter((c) => c.primary === g))).toEqual(measureWordCards);
    expect(measureWordGroups).toHaveLength(35);
  });

  it.each([
    ["小提琴", "把"], ["短裤", "条"], ["蜡烛", "支"], ["蝴蝶结", "个"], ["吸管杯", "个"], ["奶瓶", "个"], ["手电筒", "个"], ["调色盘", "个"],
  ])("mends %s to 一%s", (word, primary) => {
    expect(measureWordCards.filter((c) => c.word === word).map((c) => c.primary)).toEqual([primary]);
  });

  it("drops the nouns whose measure word has no group (花束, 彩虹, 卡拉OK, 电影, 火车)", () => {
    for (const word of ["花束", "彩虹", "卡拉OK", "电影", "火车"]) {
      expect(measureWordCards.some((c) => c.word === word)).toBe(false);
      expect(dictionary.get(word)!.filter((w) => measureWordGroups.includes(w)), word).toEqual([]);
    }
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
