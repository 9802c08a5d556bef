import type { PageTheme } from "../../framework/contract";

// The page themes of the arithmetic sheet; a page picks one by its theme hash.
export const arithmeticThemes: readonly PageTheme[] = [
  { title: "勇者闯关", start: "trophy", end: "crossed-swords", startBg: [255, 220, 210], endBg: [255, 230, 200], ambient: ["star", "sparkles"] },
  { title: "小小天才", start: "graduation-cap", end: "books", startBg: [255, 235, 190], endBg: [255, 240, 200], ambient: ["star", "glowing-star"] },
  { title: "数字工坊", start: "abacus", end: "input-numbers", startBg: [220, 230, 245], endBg: [235, 235, 240], ambient: ["gear", "sparkles"] },
  { title: "魔法学院", start: "magic-wand", end: "sparkles", startBg: [240, 225, 250], endBg: [255, 225, 240], ambient: ["crescent-moon", "star"] },
  { title: "森林学堂", start: "fox", end: "notebook", startBg: [255, 225, 205], endBg: [220, 240, 215], ambient: ["leaf-fluttering-in-wind", "herb"] },
  { title: "海洋探险", start: "dolphin", end: "spiral-shell", startBg: [215, 235, 250], endBg: [255, 235, 210], ambient: ["water-wave", "droplet"] },
  { title: "太空学校", start: "rocket", end: "ringed-planet", startBg: [220, 225, 250], endBg: [235, 220, 250], ambient: ["star", "dizzy"] },
  { title: "甜品时光", start: "cupcake", end: "strawberry", startBg: [255, 225, 235], endBg: [255, 220, 220], ambient: ["cherry-blossom", "sparkles"] },
  { title: "夏日午后", start: "sun", end: "watermelon", startBg: [255, 235, 180], endBg: [255, 220, 220], ambient: ["herb", "droplet"] },
  { title: "冬日图书馆", start: "snowflake", end: "open-book", startBg: [225, 235, 245], endBg: [240, 235, 220], ambient: ["sparkles", "star"] },
  { title: "动物运动会", start: "trophy", end: "soccer-ball", startBg: [255, 235, 200], endBg: [220, 240, 215], ambient: ["sparkles", "sun"] },
  { title: "糖果工厂", start: "candy", end: "lollipop", startBg: [255, 220, 235], endBg: [255, 235, 215], ambient: ["sparkles", "cherry-blossom"] },
  { title: "彩虹乐园", start: "rainbow", end: "balloon", startBg: [255, 225, 240], endBg: [255, 240, 220], ambient: ["sparkles", "star"] },
  { title: "恐龙时代", start: "t-rex", end: "egg", startBg: [220, 240, 215], endBg: [255, 235, 210], ambient: ["herb", "seedling"] },
  { title: "海底寻宝", start: "spouting-whale", end: "spiral-shell", startBg: [215, 235, 250], endBg: [220, 235, 245], ambient: ["water-wave", "sparkles"] },
  { title: "丛林探险", start: "lion", end: "deciduous-tree", startBg: [255, 230, 195], endBg: [220, 240, 215], ambient: ["leaf-fluttering-in-wind", "sun"] },
  { title: "音乐时间", start: "guitar", end: "musical-note", startBg: [240, 225, 250], endBg: [255, 235, 215], ambient: ["sparkles", "musical-notes"] },
  { title: "节日派对", start: "balloon", end: "wrapped-gift", startBg: [255, 220, 230], endBg: [255, 240, 200], ambient: ["sparkles", "party-popper"] },
  { title: "秋日校园", start: "school", end: "fallen-leaf", startBg: [255, 230, 195], endBg: [240, 230, 215], ambient: ["maple-leaf", "sparkles"] },
  { title: "宠物乐园", start: "cat-face", end: "dog-face", startBg: [255, 225, 215], endBg: [255, 235, 200], ambient: ["paw-prints", "sparkles"] },
  { title: "春节快乐", start: "lantern-string", end: "red-pocket-stack", startBg: [255, 225, 225], endBg: [255, 235, 205], ambient: ["firecracker-string", "sparkles"] },
  { title: "中秋月圆", start: "moon-cake", end: "moon-rabbit", startBg: [250, 235, 215], endBg: [255, 240, 225], ambient: ["full-moon", "osmanthus-tea"] },
  { title: "端午粽子", start: "zongzi", end: "dragon-boat", startBg: [225, 245, 220], endBg: [240, 230, 215], ambient: ["wormwood-leaf", "fragrance-pouch"] },
  { title: "熊猫算术", start: "panda", end: "abacus", startBg: [240, 240, 240], endBg: [220, 240, 215], ambient: ["herb", "sparkles"] },
  { title: "古诗算术", start: "scroll", end: "open-book", startBg: [250, 240, 225], endBg: [245, 235, 220], ambient: ["sparkles", "star"] },
  { title: "春日算数", start: "cherry-blossom", end: "tulip", startBg: [255, 225, 235], endBg: [225, 245, 220], ambient: ["blossom", "herb"] },
  { title: "冰雪王国", start: "snowflake", end: "crystal-ball", startBg: [225, 235, 250], endBg: [240, 235, 250], ambient: ["sparkles", "star"] },
  { title: "水墨山水", start: "lotus", end: "mushroom", startBg: [230, 245, 235], endBg: [245, 240, 230], ambient: ["leaf-fluttering-in-wind", "sparkles"] },
  { title: "恐龙算数2", start: "t-rex", end: "gem-stone", startBg: [215, 240, 215], endBg: [255, 240, 200], ambient: ["herb", "sparkles"] },
  { title: "科技未来", start: "light-bulb", end: "rocket", startBg: [220, 230, 250], endBg: [235, 240, 250], ambient: ["sparkles", "glowing-star"] },
  { title: "农场丰收", start: "ear-of-corn", end: "cow-face", startBg: [255, 238, 195], endBg: [225, 240, 210], ambient: ["hatching-chick", "tractor"] },
  { title: "城市夜景", start: "cityscape-at-dusk", end: "fireworks", startBg: [220, 222, 245], endBg: [230, 222, 248], ambient: ["sparkler", "milky-way"] },
  { title: "运动赛场", start: "sports-medal", end: "basketball", startBg: [255, 230, 200], endBg: [220, 235, 245], ambient: ["1st-place-medal", "running-shirt"] },
  { title: "下午茶时光", start: "bubble-tea", end: "doughnut", startBg: [250, 235, 218], endBg: [255, 228, 230], ambient: ["cookie", "shortcake"] },
  { title: "西部牛仔", start: "cowboy-hat-face", end: "horse", startBg: [255, 230, 195], endBg: [248, 235, 210], ambient: ["cactus", "desert"] },
  { title: "极地探险", start: "penguin", end: "polar-bear", startBg: [222, 235, 248], endBg: [235, 240, 248], ambient: ["seal", "whale"] },
  { title: "花园派对", start: "sunflower", end: "butterfly", startBg: [255, 238, 195], endBg: [255, 228, 238], ambient: ["honeybee", "lady-beetle"] },
  { title: "雨后彩虹", start: "cloud-with-rain", end: "rainbow", startBg: [222, 235, 245], endBg: [255, 235, 220], ambient: ["umbrella", "droplet"] },
  { title: "机器人工坊", start: "desktop-computer", end: "battery", startBg: [222, 230, 245], endBg: [232, 232, 238], ambient: ["nut-and-bolt", "wrench"] },
  { title: "马戏团", start: "circus-tent", end: "clown-face", startBg: [255, 222, 228], endBg: [255, 238, 205], ambient: ["ticket", "top-hat"] },
  { title: "果园采摘", start: "peach", end: "grapes", startBg: [255, 228, 222], endBg: [240, 228, 245], ambient: ["cherries", "pear"] },
  { title: "星空夜读", start: "telescope", end: "open-book", startBg: [220, 225, 248], endBg: [240, 235, 222], ambient: ["comet", "shooting-star"] },
];

export type ArithmeticDifficulty = "easy" | "medium" | "hard" | "challenge";
export type ArithmeticOp = "+" | "-" | "*" | "/";

export const arithmeticDifficulties: Readonly<
  Record<ArithmeticDifficulty, { cn: string; en: string; max: number; chip: readonly [string, string] }>
> = {
  easy: { cn: "简单 (0-10)", en: "Easy 0-10", max: 10, chip: ["简单", "0-10"] },
  medium: { cn: "中等 (0-20)", en: "Medium 0-20", max: 20, chip: ["中等", "0-20"] },
  hard: { cn: "困难 (0-100)", en: "Hard 0-100", max: 100, chip: ["困难", "0-100"] },
  challenge: { cn: "挑战 (0-1000)", en: "Challenge 0-1000", max: 1000, chip: ["挑战", "0-1000"] },
};

export interface ArithmeticPresetRow {
  key: string;
  label: string;
  hint: string;
  difficulty: ArithmeticDifficulty;
  ops: readonly ArithmeticOp[];
  perPage: number;
  blankMode: "classic" | "mixed";
  structure?: "single" | "twoStep";
  divRemainder?: boolean;
}

export const arithmeticPresetRows: readonly ArithmeticPresetRow[] = [
  { key: "ks-20", label: "幼小衔接·20 以内", hint: "加减法 · 经典题型", difficulty: "medium", ops: ["+", "-"], perPage: 20, blankMode: "classic" },
  { key: "ks-10-mixed", label: "10 以内·三种填空", hint: "练逆向思维", difficulty: "easy", ops: ["+", "-"], perPage: 16, blankMode: "mixed" },
  { key: "g1-100", label: "一年级·100 以内", hint: "进退位混合", difficulty: "hard", ops: ["+", "-"], perPage: 20, blankMode: "classic" },
  { key: "mul-table", label: "乘法口诀 1-9", hint: "九九乘法表", difficulty: "hard", ops: ["*"], perPage: 25, blankMode: "classic" },
  { key: "all-ops", label: "综合训练", hint: "加减乘混合", difficulty: "medium", ops: ["+", "-", "*"], perPage: 20, blankMode: "mixed" },
  { key: "easy-add", label: "10 以内·加法启蒙", hint: "刚学加法，慢慢来", difficulty: "easy", ops: ["+"], perPage: 16, blankMode: "classic" },
  { key: "ks-20-mixed", label: "20 以内·三种填空", hint: "加减 + 逆向，一年级强化", difficulty: "medium", ops: ["+", "-"], perPage: 20, blankMode: "mixed" },
  { key: "g2-100-mul", label: "二年级·100 以内 + 乘法", hint: "加减进退位 + 九九表", difficulty: "hard", ops: ["+", "-", "*"], perPage: 24, blankMode: "classic" },
  { key: "mul-mixed", label: "乘法·三种填空", hint: "a×_=ans / _×b=ans / a×b=_", difficulty: "hard", ops: ["*"], perPage: 25, blankMode: "mixed" },
  { key: "g2-div", label: "二年级·表内除法", hint: "÷ 口诀求商，整除", difficulty: "hard", ops: ["/"], perPage: 25, blankMode: "classic" },
  { key: "g3-div-rem", label: "三年级·有余数除法", hint: "a ÷ b = 商 … 余数", difficulty: "hard", ops: ["/"], perPage: 20, blankMode: "classic", divRemainder: true },
  { key: "g3-1000", label: "三年级·1000 以内加减", hint: "万以内进退位铺垫", difficulty: "challenge", ops: ["+", "-"], perPage: 20, blankMode: "classic" },
  { key: "g3-two-step", label: "三四年级·两步混合", hint: "含括号 + 先乘除后加减", difficulty: "hard", ops: ["+", "-", "*"], perPage: 12, blankMode: "classic", structure: "twoStep" },
  { key: "g4-all", label: "四五年级·四则综合", hint: "加减乘除 + 大数", difficulty: "challenge", ops: ["+", "-", "*", "/"], perPage: 20, blankMode: "mixed" },
];
