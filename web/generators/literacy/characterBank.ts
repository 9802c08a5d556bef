import type { PageTheme } from "../../framework/contract";
import { keyedThemes, type ThemeRow } from "../../framework/themeRows";
import { bankGroups, type BankRow } from "./characterBankData";

// The built-in vocabulary of the pinyin and picture-word sheets. Static data: both sheets shuffle
// filtered slices of it with seeded shuffles, so the order of groups and rows is part of every sheet.

export interface BankEntry {
  /** The character; for a word row, the word's first character. */
  char: string;
  /** The word (one to four characters); absent in character rows. */
  word?: string;
  /** Tone-marked syllables, one per character, separated by one blank. */
  pinyin: string;
  /** Image key of the picture table. */
  emoji: string;
  category: BankCategory;
  level: 1 | 2 | 3;
  hint: string;
}

export const bankCategories = [
  "animals", "food", "nature", "body", "family", "objects", "numbers", "colors", "weather", "school", "instruments",
  "actions", "festival", "fruits", "vegetables", "fast-food", "rooms", "daily-life", "ocean", "vehicles", "sports",
  "insects", "jobs", "clothes",
] as const;
export type BankCategory = (typeof bankCategories)[number];

export const bankCategoryLabels: Readonly<Record<BankCategory, string>> = {
  animals: "动物", food: "食物", nature: "自然", body: "身体", family: "家庭", objects: "物品", numbers: "数字方位",
  colors: "颜色", weather: "天气", school: "学习", instruments: "乐器", actions: "动作", festival: "节日",
  fruits: "水果", vegetables: "蔬菜", "fast-food": "快餐", rooms: "家", "daily-life": "我的一天", ocean: "海洋动物",
  vehicles: "交通工具", sports: "运动", insects: "昆虫", jobs: "职业", clothes: "衣物",
};

const themeRows: readonly (readonly [BankCategory, ...ThemeRow])[] = [
  ["animals", "动物认字", "cat-face", "dog-face", [255, 225, 200], [255, 235, 180], "herb", "leaf-fluttering-in-wind"],
  ["food", "食物认字", "apple", "strawberry", [255, 225, 235], [255, 220, 220], "sparkles", "cherry-blossom"],
  ["nature", "自然认字", "deciduous-tree", "cherry-blossom", [220, 240, 215], [240, 225, 200], "leaf-fluttering-in-wind", "herb"],
  ["body", "身体认字", "eye", "ear", [255, 230, 220], [255, 225, 235], "sparkles", "two-hearts"],
  ["family", "家庭认字", "man", "woman", [255, 235, 200], [255, 225, 210], "two-hearts", "sparkles"],
  ["objects", "物品认字", "automobile", "books", [220, 230, 245], [240, 240, 245], "star", "sparkles"],
  ["numbers", "数字方位", "input-numbers", "compass", [240, 225, 250], [225, 220, 245], "sparkles", "dizzy"],
  ["colors", "颜色认字", "paintbrush", "rainbow", [255, 230, 240], [240, 230, 250], "sparkles", "blossom"],
  ["weather", "天气认字", "sun", "umbrella", [220, 235, 250], [240, 240, 245], "cloud", "droplet"],
  ["school", "学习认字", "graduation-cap", "pencil", [255, 235, 200], [220, 230, 245], "star", "sparkles"],
  ["instruments", "乐器认字", "guitar", "piano", [240, 225, 250], [255, 235, 215], "musical-note", "sparkles"],
  ["actions", "动作认字", "man-running", "person-walking", [255, 235, 215], [220, 240, 215], "sparkles", "sun"],
  ["festival", "节日认字", "red-envelope", "moon-cake", [255, 230, 230], [255, 240, 215], "firecracker", "red-paper-lantern"],
  ["fruits", "水果", "apple", "strawberry", [220, 240, 215], [240, 250, 220], "cherry-blossom", "seedling"],
  ["vegetables", "蔬菜", "carrot", "tomato", [225, 240, 210], [238, 248, 215], "seedling", "herb"],
  ["ocean", "海洋动物", "octopus", "dolphin", [215, 235, 250], [205, 230, 242], "water-wave", "spiral-shell"],
  ["vehicles", "交通工具", "automobile", "airplane", [220, 230, 250], [238, 240, 248], "cloud", "sun"],
  ["sports", "运动", "soccer-ball", "trophy", [255, 235, 200], [225, 242, 218], "sparkles", "star"],
  ["insects", "昆虫", "honeybee", "butterfly", [255, 248, 205], [225, 238, 248], "blossom", "herb"],
  ["fast-food", "快餐", "hamburger", "french-fries", [255, 240, 200], [255, 235, 190], "sparkles", "star"],
  ["rooms", "家", "house", "bed", [235, 225, 250], [240, 230, 250], "window", "couch-and-lamp"],
  ["daily-life", "我的一天", "sleeping-face", "school", [255, 225, 235], [255, 230, 240], "sparkles", "two-hearts"],
  ["jobs", "职业", "briefcase", "astronaut", [220, 235, 250], [225, 240, 248], "sparkles", "star"],
  ["clothes", "衣物", "t-shirt", "dress", [255, 230, 245], [250, 225, 255], "ribbon", "sparkles"],
];

/** One page theme per category. */
export const bankCategoryThemes: Readonly<Record<BankCategory, PageTheme>> = keyedThemes(themeRows);

/** Character rows of one category. */
export function charRows(rows: readonly BankRow[], category: BankCategory): BankEntry[] {
  return rows.map(([char, pinyin, emoji, level, hint]) => ({ char, pinyin, emoji, category, level, hint }));
}

/** Word rows of one category; `char` is the word's first character. */
export function wordRows(rows: readonly BankRow[], category: BankCategory): BankEntry[] {
  return rows.map(([word, pinyin, emoji, level, hint]) => ({ char: [...word][0]!, word, pinyin, emoji, category, level, hint }));
}

/** The 605 rows in bank order. */
export const characterBank: readonly BankEntry[] = bankGroups.flatMap(([category, kind, rows]) =>
  kind === "chars" ? charRows(rows, category as BankCategory) : wordRows(rows, category as BankCategory),
);

/** The word rows, in bank order. */
export const bankWords: readonly BankEntry[] = characterBank.filter((e) => e.word !== undefined);

/** The level a character of this many strokes belongs to (the chips' ≤5, 6-9 and 10+). */
export function levelForStrokes(strokes: number): 1 | 2 | 3 {
  return strokes <= 5 ? 1 : strokes <= 9 ? 2 : 3;
}

/** The row's text: its word, else its character. */
export function bankText(entry: BankEntry): string {
  return entry.word ?? entry.char;
}
