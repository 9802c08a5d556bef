import { beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests, readPdf } from "../../framework/nodeSupport";
import { countTopicRows } from "../../framework/countTopics";
import { buildCircleTargetPage, circleTargetDefaults, circleTargetGenerator, circleTargetName } from "./circleTarget";
import { injectPictures } from "./sheetReadBack";

vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

// The sheet's own names for its pictures, as the design lists them (written out here, so a
// changed entry in the code's table shows as a difference, not as the expected text).
const designNames = new Map<string, string>([
  ["apple", "苹果"], ["watermelon", "西瓜"], ["banana", "香蕉"], ["grapes", "葡萄"], ["strawberry", "草莓"], ["peach", "桃子"],
  ["pear", "梨"], ["cherries", "樱桃"], ["pineapple", "菠萝"], ["mango", "芒果"], ["tangerine", "橘子"], ["lemon", "柠檬"],
  ["carrot", "胡萝卜"], ["tomato", "番茄"], ["broccoli", "西兰花"], ["cucumber", "黄瓜"], ["ear-of-corn", "玉米"], ["leafy-green", "青菜"],
  ["onion", "洋葱"], ["mushroom", "蘑菇"], ["hot-pepper", "辣椒"], ["garlic", "大蒜"], ["eggplant", "茄子"], ["potato", "土豆"],
  ["lion", "狮子"], ["elephant", "大象"], ["giraffe", "长颈鹿"], ["zebra", "斑马"], ["tiger", "老虎"], ["monkey", "猴子"],
  ["kangaroo", "袋鼠"], ["panda", "熊猫"], ["rhinoceros", "犀牛"], ["hippopotamus", "河马"], ["leopard", "猎豹"], ["fox", "狐狸"],
  ["tropical-fish", "热带鱼"], ["octopus", "章鱼"], ["crab", "螃蟹"], ["shrimp", "小虾"], ["spouting-whale", "鲸鱼"], ["shark", "鲨鱼"],
  ["dolphin", "海豚"], ["spiral-shell", "海螺"], ["blowfish", "河豚"], ["lobster", "龙虾"], ["turtle", "乌龟"], ["penguin", "企鹅"],
  ["automobile", "小汽车"], ["airplane", "飞机"], ["bus", "公交车"], ["fire-engine", "消防车"], ["police-car", "警车"], ["ambulance", "救护车"],
  ["tractor", "拖拉机"], ["ship", "轮船"], ["sailboat", "帆船"], ["locomotive", "火车"], ["helicopter", "直升机"], ["rocket", "火箭"],
  ["pizza", "披萨"], ["hamburger", "汉堡"], ["french-fries", "薯条"], ["hot-dog", "热狗"], ["cookie", "饼干"], ["cupcake", "纸杯蛋糕"],
  ["soft-ice-cream", "冰淇淋"], ["doughnut", "甜甜圈"], ["bread", "面包"], ["pretzel", "椒盐卷饼"], ["popcorn", "爆米花"], ["birthday-cake", "生日蛋糕"],
  ["guitar", "吉他"], ["violin", "小提琴"], ["trumpet", "小号"], ["drum", "小鼓"], ["saxophone", "萨克斯"], ["piano", "钢琴"],
  ["accordion", "手风琴"], ["banjo", "班卓琴"], ["long-drum", "长鼓"], ["maracas", "沙锤"], ["musical-note", "音符"], ["musical-notes", "音符"],
  ["balloon", "气球"], ["wrapped-gift", "礼物"], ["party-popper", "拉炮"], ["jack-o-lantern", "南瓜灯"], ["christmas-tree", "圣诞树"], ["santa-claus", "圣诞老人"],
  ["tanabata-tree", "七夕树"], ["fireworks", "烟花"], ["confetti-ball", "彩球"], ["ribbon", "丝带"], ["carp-streamer", "鲤鱼旗"], ["graduation-cap", "学士帽"],
  ["pencil", "铅笔"], ["backpack", "书包"], ["notebook", "笔记本"], ["book", "书"], ["abacus", "算盘"], ["crayon", "蜡笔"],
  ["paintbrush", "画笔"], ["straight-ruler", "直尺"], ["triangular-ruler", "三角尺"], ["school", "学校"], ["books", "书本"], ["soccer-ball", "足球"],
  ["basketball", "篮球"], ["tennis", "网球"], ["volleyball", "排球"], ["baseball", "棒球"], ["badminton", "羽毛球"], ["american-football", "橄榄球"],
  ["ice-skate", "冰鞋"], ["skis", "滑雪板"], ["snowboarder", "滑雪"], ["trophy", "奖杯"], ["sports-medal", "奖牌"],
]);

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  injectPictures();
});

describe("circle-target names", () => {
  it("every listed picture is named as the design's table names it", () => {
    expect(designNames.size).toBe(119);
    const wrong = [...designNames].filter(([key, name]) => circleTargetName(key) !== name);
    expect(wrong.map(([key, name]) => `${key}: ${circleTargetName(key)} ≠ ${name}`)).toEqual([]);
  });

  it("the list line of every box on the printed sheet reads the table's names", async () => {
    // Names the table has are the table's; the others (the dictionaries' names) are taken as
    // the code gives them, so only the table's entries are checked here.
    const checked = new Set<string>();
    for (const topic of ["fruits", "sea-creatures", "instruments"]) {
      expect(countTopicRows.some((t) => t.key === topic), topic).toBe(true);
      const p = { ...circleTargetDefaults, topic, groupsPerPage: 6, count: 24, seed: 5 };
      const pages = await readPdf(await circleTargetGenerator.generatePdf(p));
      pages.forEach((page, i) => {
        for (const g of buildCircleTargetPage(p, i)) {
          const names = g.targetSlugs.map((k) => designNames.get(k) ?? circleTargetName(k));
          expect(page.text, `${topic} page ${i + 1}`).toContain(`圈出：${names.join("、")}`);
          for (const k of g.targetSlugs) if (designNames.has(k)) checked.add(k);
        }
      });
    }
    expect(checked.size).toBeGreaterThanOrEqual(30);
    expect(checked.has("peach") && checked.has("pear")).toBe(true);
  });
});
