import type { PageTheme } from "../../framework/contract";
import { themeOfRow, type ThemeRow } from "../../framework/themeRows";

// Forty-two page themes; a puzzle picks one by hash, so the order is fixed.
const row = (...r: ThemeRow): PageTheme => themeOfRow(r);

export const sudokuThemes: readonly PageTheme[] = [
  row("数字工坊", "abacus", "input-numbers", [220, 230, 245], [235, 235, 240], "gear", "sparkles"),
  row("智慧城堡", "castle", "crown", [235, 225, 250], [250, 240, 220], "sparkles", "glowing-star"),
  row("小小侦探", "detective", "magnifying-glass-tilted-left", [225, 235, 245], [245, 240, 225], "footprints", "key"),
  row("拼图乐园", "puzzle", "building-blocks", [255, 235, 210], [225, 240, 255], "game-die", "sparkles"),
  row("星空数独", "glowing-star", "crescent-moon", [220, 225, 250], [240, 230, 250], "comet", "sparkles"),
  row("花园数字", "sunflower", "tulip", [255, 240, 210], [230, 245, 220], "blossom", "herb"),
  row("海洋数独", "whale", "dolphin", [210, 235, 250], [220, 245, 245], "water-wave", "spiral-shell"),
  row("森林数字", "deciduous-tree", "evergreen-tree", [220, 240, 220], [240, 245, 215], "fallen-leaf", "maple-leaf"),
  row("太空数独", "rocket", "ringed-planet", [225, 225, 250], [235, 230, 245], "comet", "satellite"),
  row("魔法学院", "magic-wand", "crystal-ball", [240, 225, 250], [250, 235, 245], "sparkles", "dizzy"),
  row("机器人学校", "toy-robot", "gear", [225, 235, 240], [240, 240, 230], "light-bulb", "high-voltage"),
  row("彩虹工厂", "rainbow", "balloon", [255, 230, 235], [230, 240, 255], "sparkles", "cloud"),
  row("水果工坊", "apple", "watermelon", [255, 225, 220], [245, 250, 215], "cherries", "lemon"),
  row("甜品数学", "cupcake", "doughnut", [255, 230, 240], [255, 240, 220], "candy", "lollipop"),
  row("雪国谜题", "snowman", "snowflake", [225, 240, 255], [240, 245, 250], "cloud-with-snow", "ice"),
  row("动物学院", "koala", "panda", [235, 240, 230], [245, 235, 225], "paw-prints", "bamboo"),
  row("春日谜题", "cherry-blossom", "seedling", [255, 230, 240], [230, 250, 225], "tulip", "butterfly"),
  row("秋日数独", "maple-leaf", "chestnut", [255, 235, 215], [245, 230, 210], "fallen-leaf", "ear-of-corn"),
  row("美食数独", "dumpling", "noodles", [255, 240, 220], [250, 230, 220], "steaming-bowl", "chopsticks"),
  row("古典书房", "open-book", "scroll", [245, 235, 220], [235, 230, 220], "ink-brush", "fountain-pen"),
  row("丛林猎手", "tiger", "monkey", [240, 245, 215], [225, 240, 215], "palm-tree", "leaf-fluttering-in-wind"),
  row("海盗寻宝", "pirate-flag", "money-bag", [230, 235, 245], [250, 240, 215], "anchor", "compass"),
  row("节日数独", "red-envelope", "lantern-string", [255, 225, 220], [255, 240, 215], "firecracker", "fireworks"),
  row("龙的迷宫", "dragon", "dragon-face", [235, 245, 225], [250, 235, 220], "fire", "sparkles"),
  row("童话数独", "princess", "unicorn", [250, 230, 245], [235, 230, 255], "crown", "magic-wand"),
  row("音乐数学", "piano", "guitar", [235, 230, 250], [225, 240, 250], "musical-notes", "musical-note"),
  row("昆虫王国", "ladybug", "butterfly", [245, 240, 215], [230, 245, 225], "honeybee", "four-leaf-clover"),
  row("花间小虫", "bee", "snail", [255, 245, 215], [235, 250, 225], "blossom", "herb"),
  row("萤火夜谭", "firefly", "crescent-moon", [215, 220, 240], [235, 235, 210], "glowing-star", "night-with-stars"),
  row("海底数独", "octopus", "tropical-fish", [210, 235, 245], [225, 245, 240], "bubbles", "coral"),
  row("珊瑚谜题", "coral", "starfish", [255, 230, 225], [225, 240, 250], "spiral-shell", "seaweed"),
  row("水母乐园", "jellyfish", "seahorse", [230, 230, 250], [215, 240, 245], "bubbles", "water-wave"),
  row("丛林数独", "gorilla", "toucan", [225, 245, 220], [245, 245, 215], "palm-tree", "herb"),
  row("草原学院", "giraffe", "zebra", [250, 240, 210], [240, 245, 220], "sun", "sheaf-of-rice"),
  row("熊猫书院", "panda", "bamboo", [230, 245, 225], [240, 240, 235], "books", "ink-brush"),
  row("雪原伙伴", "polar-bear", "penguin", [225, 240, 250], [235, 245, 255], "snowflake", "ice"),
  row("玩具工坊", "teddy-bear", "toy-train", [250, 235, 220], [230, 240, 250], "kite", "spinning-top"),
  row("游戏乐园", "joystick", "game-die", [230, 235, 250], [250, 235, 230], "pinwheel", "balloon"),
  row("乐器小队", "violin", "drum", [245, 235, 220], [235, 230, 245], "trumpet", "musical-notes"),
  row("音符迷宫", "musical-note", "musical-score", [235, 235, 250], [245, 235, 245], "musical-notes", "headphone"),
  row("水果工坊II", "strawberry", "pineapple", [255, 230, 230], [250, 245, 215], "banana", "kiwi"),
  row("葡萄庄园", "grapes", "cherries", [240, 230, 245], [255, 225, 220], "blossom", "herb"),
];

export type SudokuDifficulty = "easy" | "medium" | "hard";

export const sudokuDifficulties: Readonly<Record<SudokuDifficulty, { label: string; english: string; ratio: number }>> = {
  easy: { label: "简单", english: "Easy", ratio: 0.7 },
  medium: { label: "中等", english: "Medium", ratio: 0.55 },
  hard: { label: "困难", english: "Hard", ratio: 0.42 },
};

export const sudokuSizeLabels: Readonly<Record<number, { sub: string; minAge: string }>> = {
  4: { sub: "入门", minAge: "3-6 岁" },
  6: { sub: "进阶", minAge: "5-8 岁" },
  9: { sub: "标准", minAge: "7 岁+" },
};
