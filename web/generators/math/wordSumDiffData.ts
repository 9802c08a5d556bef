import type { PageTheme } from "../../framework/contract";

// Tables of the sum-and-difference sheet. The scenario table is shared: the graded
// worksheet's sum-and-difference questions tell their stories from the same rows.

export type SumDiffDifficulty = "easy" | "medium" | "hard";

/** `max` bounds the sum of the two amounts. */
export const sumDiffDifficulties: Readonly<
  Record<SumDiffDifficulty, { cn: string; en: string; max: number; chip: readonly [string, string] }>
> = {
  easy: { cn: "简单 (和≤20)", en: "Easy sum≤20", max: 20, chip: ["简单", "和≤20"] },
  medium: { cn: "中等 (和≤100)", en: "Medium sum≤100", max: 100, chip: ["中等", "和≤100"] },
  hard: { cn: "挑战 (和≤200)", en: "Hard sum≤200", max: 200, chip: ["挑战", "和≤200"] },
};

/** Two owners, the thing they count with its measure word, and the English forms. */
export interface SumDiffScenario {
  a: string;
  b: string;
  item: string;
  unit: string;
  enA: string;
  enB: string;
  enItem: string;
}

export const sumDiffScenarios: readonly SumDiffScenario[] = [
  { a: "哥哥", b: "弟弟", item: "邮票", unit: "张", enA: "Tom", enB: "Sam", enItem: "stamps" },
  { a: "小明", b: "小红", item: "糖果", unit: "颗", enA: "Ming", enB: "Hong", enItem: "candies" },
  { a: "姐姐", b: "妹妹", item: "贴纸", unit: "张", enA: "Anna", enB: "Lily", enItem: "stickers" },
  { a: "小刚", b: "小强", item: "卡片", unit: "张", enA: "Gang", enB: "Qiang", enItem: "cards" },
  { a: "大熊", b: "小兔", item: "松果", unit: "个", enA: "Bear", enB: "Bunny", enItem: "pinecones" },
  { a: "果园", b: "花园", item: "苹果", unit: "筐", enA: "Orchard", enB: "Garden", enItem: "apples" },
  { a: "一班", b: "二班", item: "图书", unit: "本", enA: "Class 1", enB: "Class 2", enItem: "books" },
  { a: "小猫", b: "小狗", item: "鱼干", unit: "条", enA: "Cat", enB: "Dog", enItem: "fish" },
  { a: "爷爷", b: "奶奶", item: "鸡蛋", unit: "个", enA: "Grandpa", enB: "Grandma", enItem: "eggs" },
  { a: "红队", b: "蓝队", item: "积分", unit: "分", enA: "Red", enB: "Blue", enItem: "points" },
  { a: "小华", b: "小丽", item: "铅笔", unit: "支", enA: "Hua", enB: "Li", enItem: "pencils" },
  { a: "上午", b: "下午", item: "游客", unit: "位", enA: "Morning", enB: "Afternoon", enItem: "visitors" },
];

// A page picks one by its theme hash; titles are not printed.
export const sumDiffThemes: readonly PageTheme[] = [
  { title: "思维小馆", start: "light-bulb", end: "puzzle", startBg: [255, 235, 200], endBg: [225, 235, 245], ambient: ["sparkles", "star"] },
  { title: "数学侦探", start: "magnifying-glass-tilted-left", end: "detective", startBg: [225, 230, 245], endBg: [240, 235, 225], ambient: ["footprints", "sparkles"] },
  { title: "天平王国", start: "balance-scale", end: "gem-stone", startBg: [230, 240, 235], endBg: [245, 235, 225], ambient: ["sparkles", "star"] },
  { title: "森林学堂", start: "fox", end: "notebook", startBg: [255, 225, 205], endBg: [220, 240, 215], ambient: ["leaf-fluttering-in-wind", "herb"] },
  { title: "甜品分一分", start: "cupcake", end: "lollipop", startBg: [255, 225, 235], endBg: [255, 235, 215], ambient: ["cherry-blossom", "sparkles"] },
  { title: "果园采摘", start: "green-apple", end: "basket", startBg: [255, 228, 210], endBg: [225, 240, 215], ambient: ["cherries", "leaf-fluttering-in-wind"] },
  { title: "小小银行", start: "money-bag", end: "coin", startBg: [255, 238, 195], endBg: [230, 240, 225], ambient: ["sparkles", "star"] },
  { title: "智慧学院", start: "graduation-cap", end: "brain", startBg: [240, 225, 250], endBg: [225, 235, 245], ambient: ["glowing-star", "sparkles"] },
];
