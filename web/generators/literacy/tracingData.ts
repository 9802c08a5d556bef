import type { PageTheme } from "../../framework/contract";
import { themesOfRows, type ThemeRow } from "../../framework/themeRows";

// The tracing sheet's page themes (their titles are not printed) and the quick phrases of the panel.

const rows: readonly ThemeRow[] = [
  ["笔尖小匠", "pencil", "notebook", [255, 235, 200], [255, 225, 210], "star", "sparkles"],
  ["墨水时光", "fountain-pen", "scroll", [245, 235, 220], [240, 230, 210], "herb", "books"],
  ["学堂晨光", "graduation-cap", "books", [255, 235, 190], [255, 245, 200], "sun", "star"],
  ["森林书屋", "fox", "open-book", [255, 225, 205], [220, 240, 215], "leaf-fluttering-in-wind", "herb"],
  ["海边书页", "water-wave", "notebook", [220, 235, 245], [255, 235, 210], "droplet", "star"],
  ["星空夜读", "crescent-moon", "open-book", [240, 235, 250], [240, 230, 210], "star", "dizzy"],
  ["春日花园", "cherry-blossom", "tulip", [255, 225, 235], [220, 245, 220], "blossom", "herb"],
  ["秋日书香", "fallen-leaf", "open-book", [255, 210, 160], [210, 175, 140], "maple-leaf", "sparkles"],
  ["海龟探海", "tropical-fish", "spiral-shell", [200, 230, 250], [210, 240, 245], "water-wave", "droplet"],
  ["龙的传说", "dragon", "crystal-ball", [230, 215, 250], [210, 240, 225], "sparkles", "glowing-star"],
  ["甜品时光", "cupcake", "lollipop", [255, 220, 230], [255, 230, 240], "candy", "sparkles"],
  ["中秋月圆", "moon-cake", "full-moon", [255, 245, 220], [250, 240, 205], "sparkles", "star"],
  ["春节灯会", "lantern-string", "red-pocket-stack", [255, 200, 180], [255, 220, 160], "sparkles", "star"],
  ["科学小达人", "light-bulb", "magnifying-glass-tilted-left", [220, 235, 255], [255, 245, 200], "sparkles", "gear"],
  ["动物学院", "panda", "books", [240, 245, 240], [220, 235, 220], "bamboo", "leaf-fluttering-in-wind"],
  ["彩虹乐园", "rainbow", "balloon", [255, 235, 220], [220, 235, 255], "sparkles", "star"],
  ["雨天读书", "umbrella", "open-book", [215, 225, 240], [230, 235, 245], "droplet", "cloud"],
  ["午后花茶", "rose", "hot-beverage", [255, 225, 230], [235, 215, 200], "blossom", "herb"],
  ["书法启蒙", "ink-brush", "calligraphy", [245, 238, 228], [238, 230, 218], "scroll", "black-nib"],
  ["画笔乐园", "crayon", "paintbrush", [255, 235, 215], [225, 240, 235], "artist-palette", "sparkles"],
  ["书架时光", "bookshelf", "open-book", [240, 232, 222], [230, 238, 230], "bookmark", "star"],
  ["冬日雪屋", "snowman", "snow-capped-mountain", [225, 235, 245], [235, 242, 250], "snowflake", "cloud-with-snow"],
  ["立春萌芽", "term-lichun", "young-grass", [230, 245, 222], [240, 248, 225], "seedling", "butterfly"],
  ["清明踏青", "term-qingming", "deciduous-tree", [225, 242, 228], [232, 240, 220], "leaf-fluttering-in-wind", "dove"],
  ["国乐雅韵", "guzheng", "pipa", [248, 232, 215], [240, 226, 215], "musical-note", "folding-hand-fan"],
  ["太空探险", "rocket", "ringed-planet", [225, 222, 245], [218, 228, 245], "shooting-star", "glowing-star"],
  ["海底世界", "dolphin", "starfish", [210, 232, 248], [215, 238, 245], "turtle", "water-wave"],
  ["丛林伙伴", "tiger", "giraffe", [250, 235, 210], [228, 238, 215], "monkey", "leaf-fluttering-in-wind"],
  ["花园小蜜蜂", "honeybee", "sunflower", [255, 240, 205], [245, 235, 215], "butterfly", "blossom"],
  ["水果摊", "strawberry", "watermelon", [255, 225, 225], [230, 242, 222], "cherries", "grapes"],
];

export const tracingThemes: readonly PageTheme[] = themesOfRows(rows);

export const tracingPhraseGroups: readonly { label: string; phrases: readonly string[] }[] = [
  { label: "亲情", phrases: ["妈妈", "爸爸", "妈妈我爱你", "爸爸辛苦了", "爷爷", "奶奶"] },
  { label: "礼貌", phrases: ["你好", "谢谢", "对不起", "没关系", "再见", "请"] },
  { label: "节日祝福", phrases: ["新年快乐", "中秋快乐", "端午安康", "圣诞快乐", "六一快乐", "元宵快乐", "节日快乐", "福"] },
  { label: "鼓励", phrases: ["加油", "努力", "我爱你", "我爱中国", "勇敢", "认真"] },
  { label: "感恩", phrases: ["谢谢老师", "谢谢你", "我爱家", "感恩"] },
];
