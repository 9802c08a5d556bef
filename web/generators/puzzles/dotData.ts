import type { PageTheme, Rgb255 } from "../../framework/contract";

export type DotLevel = "easy" | "medium" | "hard";

export interface DotTheme extends PageTheme {
  key: string;
  shapeKey: string;
  points: number;
  level: DotLevel;
}

/**
 * Outlines in a 100 × 100 box, y downwards; dots are sampled along them at equal arc length,
 * except that an outline of straight lines with as many corners as its theme has dots puts a
 * dot on each corner (the drawn figures below: each placed dot by dot, so that it reads).
 */
export const svgDotShapes: ReadonlyArray<{ key: string; name: string; d: string }> = [
  { key: "apple_svg", name: "苹果", d: "M50 25 C50 20 47 18 45 22 C40 15 30 18 30 35 C30 55 50 75 50 75 C50 75 70 55 70 35 C70 18 60 15 55 22 C53 18 50 20 50 25 Z" },
  { key: "diamond_svg", name: "钻石", d: "M30 30 L70 30 L80 45 L50 85 L20 45 Z" },
  { key: "mountain_svg", name: "高山", d: "M10 80 L35 30 L45 45 L60 20 L90 80 Z" },
  { key: "raindrop_svg", name: "水滴", d: "M50 10 C55 30 75 45 75 62 A25 25 0 0 1 25 62 C25 45 45 30 50 10 Z" },
  { key: "envelope_svg", name: "信封", d: "M15 30 L50 30 L85 30 L85 78 L50 78 L15 78 L15 54 Z M22 35 L50 58 L78 35" },
  { key: "rocket_svg", name: "小火箭", d: "M50 10 C62 22 65 40 62 60 L72 75 L60 75 L57 68 L43 68 L40 75 L28 75 L38 60 C35 40 38 22 50 10 Z" },
  { key: "umbrella_svg", name: "雨伞", d: "M10 50 C15 25 35 15 50 15 C65 15 85 25 90 50 C83 45 77 45 70 50 C63 45 57 45 52 50 L52 80 C52 90 38 90 38 80 L42 80 C42 85 48 85 48 80 L48 50 C43 45 37 45 30 50 C23 45 17 45 10 50 Z" },
  { key: "snowflake_svg", name: "雪花", d: "M50.0 5.0 L58.0 36.1 L89.0 27.5 L66.0 50.0 L89.0 72.5 L58.0 63.9 L50.0 95.0 L42.0 63.9 L11.0 72.5 L34.0 50.0 L11.0 27.5 L42.0 36.1 Z" },
  { key: "crab_svg", name: "螃蟹", d: "M16 34 L12 18 L24 24 L30 14 L32 34 L42 47 L58 47 L68 34 L70 14 L76 24 L88 18 L84 34 L74 52 L92 58 L74 62 L90 74 L66 72 L50 76 L34 72 L10 74 L26 62 L8 58 Z" },
  { key: "cup_svg", name: "杯子", d: "M20 30 L47 30 L74 30 L72 37 L82 35 L90 45 L86 58 L71 62 L66 70 L82 76 L78 83 L22 83 L18 76 L30 70 L24 50 Z M76 42 L83 46 L76 53 Z" },
  { key: "ghost_svg", name: "小幽灵", d: "M25 85 L25 45 C25 15 75 15 75 45 L75 85 L66 77 L58 85 L50 77 L42 85 L34 77 Z" },
  { key: "icecream_svg", name: "冰激凌", d: "M30 45 C30 20 70 20 70 45 L50 90 Z" },
  { key: "castle_svg", name: "城堡", d: "M15 85 L15 30 L25 30 L25 40 L35 40 L35 30 L45 30 L45 45 L55 45 L55 30 L65 30 L65 40 L75 40 L75 30 L85 30 L85 85 L58 85 L58 65 C58 55 42 55 42 65 L42 85 Z" },
  { key: "ferriswheel_svg", name: "摩天轮", d: "M50.0 12.0 L63.9 15.4 L74.7 25.0 L79.8 38.4 L78.1 52.6 L69.9 64.5 L57.2 71.1 L42.8 71.1 L30.1 64.5 L21.9 52.6 L20.2 38.4 L25.3 25.0 L36.1 15.4 Z M50.0 16.0 L53.0 36.8 L72.5 29.0 L56.0 42.0 L72.5 55.0 L53.0 47.2 L50.0 68.0 L47.0 47.2 L27.5 55.0 L44.0 42.0 L27.5 29.0 L47.0 36.8 Z M50 76 L76 97 L24 97 Z" },
  { key: "guitar_svg", name: "小吉他", d: "M47 10 L53 10 L53 42 C66 44 68 56 60 62 C72 68 70 90 50 90 C30 90 28 68 40 62 C32 56 34 44 47 42 Z" },
  { key: "bicycle_svg", name: "自行车", d: "M41.0 62.2 L41.8 70.3 L38.9 77.8 L32.7 83.2 L24.8 85.0 L16.9 82.9 L10.9 77.5 L8.1 69.8 L9.2 61.8 L13.9 55.1 L21.2 51.4 L29.3 51.6 L36.4 55.4 L30 32 L41 32 L68 30 L64.1 55.0 L71.4 51.4 L79.5 51.6 L86.6 55.6 L91.1 62.4 L91.8 70.5 L88.7 78.0 L82.5 83.3 L74.5 85.0 L66.7 82.8 L60.8 77.3 L58.1 69.6 L59.3 61.5 L50 68 Z" },
  { key: "christmastree_svg", name: "圣诞树", d: "M50 10 L68 35 L58 35 L75 58 L62 58 L82 80 L55 80 L55 92 L45 92 L45 80 L18 80 L38 58 L25 58 L42 35 L32 35 Z" },
  { key: "dinosaur_svg", name: "小恐龙", d: "M70 20 C80 20 85 25 85 30 L72 34 L70 45 C70 58 62 66 52 68 L55 85 L47 85 L44 70 L34 70 L36 85 L28 85 L26 66 C18 62 10 60 5 62 C15 50 30 45 42 48 C52 50 58 45 60 35 C60 25 64 20 70 20 Z" },
  { key: "elephant_svg", name: "小象", d: "M20 75 L20 45 C20 28 40 22 55 25 C62 18 78 20 80 35 C82 45 78 55 80 70 C80 78 72 78 72 70 C72 62 70 58 68 55 L68 75 L58 75 L58 62 L32 62 L32 75 Z" },
  { key: "lighthouse_svg", name: "小灯塔", d: "M42 20 L50 10 L58 20 L58 30 L62 30 L68 85 L32 85 L38 30 L42 30 Z" },
  { key: "owl_svg", name: "猫头鹰", d: "M28 20 L38 30 C45 27 55 27 62 30 L72 20 L74 40 C82 55 80 80 50 88 C20 80 18 55 26 40 Z" },
  { key: "flower5_svg", name: "五瓣花", d: "M50.0 18.0 L57.6 39.5 L75.7 34.5 L79.9 47.4 L62.4 54.0 L72.6 69.7 L61.7 77.6 L50.0 63.0 L38.3 77.6 L27.4 69.7 L37.6 54.0 L20.1 47.4 L24.3 34.5 L42.4 39.5 Z" },
  { key: "cloud_svg", name: "云朵", d: "M25 70 C10 70 10 50 25 50 C25 35 45 30 50 40 C55 25 80 28 78 48 C92 48 92 70 78 70 Z" },
  { key: "egg_svg", name: "鸡蛋", d: "M50 10 C70 10 80 45 80 60 C80 80 65 90 50 90 C35 90 20 80 20 60 C20 45 30 10 50 10 Z" },
  { key: "leaf_svg", name: "叶子", d: "M20 80 C20 40 45 15 85 15 C85 55 60 80 20 80 Z" },
  { key: "lemon_svg", name: "柠檬", d: "M12 50 L20 45 C30 25 70 25 80 45 L88 50 L80 55 C70 75 30 75 20 55 Z" },
  { key: "banana_svg", name: "香蕉", d: "M20 20 L28 22 C30 55 55 72 85 62 C80 78 60 85 45 80 C25 72 15 50 20 20 Z" },
  { key: "carrot_svg", name: "胡萝卜", d: "M40 30 L40 12 L46 24 L52 8 L56 24 L66 12 L60 32 C62 36 62 38 61 40 L45 90 C40 75 35 45 40 30 Z" },
  { key: "lollipop_svg", name: "棒棒糖", d: "M47 62 A22 22 0 1 1 53 62 L53 92 L47 92 Z" },
  { key: "duck_svg", name: "小鸭", d: "M35 35 C35 20 55 18 58 30 L72 33 L60 40 C58 45 56 48 58 52 C75 48 88 50 90 55 C88 75 70 82 45 82 C25 82 15 70 15 58 C25 60 30 55 38 52 C32 48 35 42 35 35 Z" },
  { key: "pig_svg", name: "小猪头", d: "M25 30 L22 12 L40 22 C46 20 54 20 60 22 L78 12 L75 30 C85 40 85 70 70 80 C60 86 40 86 30 80 C15 70 15 40 25 30 Z" },
  { key: "frog_svg", name: "小青蛙", d: "M20 40 A10 10 0 1 1 38 32 C45 30 55 30 62 32 A10 10 0 1 1 80 40 C88 55 80 78 50 80 C20 78 12 55 20 40 Z" },
  { key: "sailboat_svg", name: "帆船", d: "M52 10 L80 65 L52 65 L52 68 L85 72 L75 85 L25 85 L15 72 L48 68 L48 62 L22 62 L48 18 Z" },
  { key: "plane_svg", name: "小飞机", d: "M8 50 L45 44 L35 14 L46 14 L63 44 L80 44 L88 30 L94 30 L90 50 L94 70 L88 70 L80 56 L63 56 L46 86 L35 86 L45 56 Z" },
  { key: "cake_svg", name: "蛋糕", d: "M20 85 L20 55 L28 55 L28 40 L47 40 L47 25 C44 20 50 14 50 12 C50 14 56 20 53 25 L53 40 L72 40 L72 55 L80 55 L80 85 Z" },
  { key: "donut_svg", name: "甜甜圈", d: "M50 15 A35 35 0 1 1 49.99 15 M50 38 A12 12 0 1 1 49.99 38" },
  { key: "pumpkin_svg", name: "南瓜", d: "M46 30 C20 20 5 45 15 68 C25 90 45 85 50 80 C55 85 75 90 85 68 C95 45 80 20 54 30 L56 15 L48 15 Z" },
  { key: "teapot_svg", name: "茶壶", d: "M30 40 L45 40 C45 30 55 30 55 40 L70 40 C72 42 73 45 74 50 C88 48 90 68 76 72 C74 77 70 80 65 82 L35 82 C28 79 25 73 24 66 L10 42 L14 40 L27 50 C27 46 28 43 30 40 Z" },
  { key: "anchor_svg", name: "锚", d: "M46 28 A8 8 0 1 1 54 28 L54 45 L65 45 L65 50 L54 50 L54 80 C65 80 78 75 82 60 L88 62 C84 80 68 88 50 88 C32 88 16 80 12 62 L18 60 C22 75 35 80 46 80 L46 50 L35 50 L35 45 L46 45 Z" },
  { key: "lion_svg", name: "小狮子", d: "M50 10 L60 20 L75 15 L78 30 L90 38 L82 50 L90 62 L78 70 L75 85 L60 80 L50 90 L40 80 L25 85 L22 70 L10 62 L18 50 L10 38 L22 30 L25 15 L40 20 Z" },
  { key: "peacock_svg", name: "孔雀", d: "M8.6 52.7 L16.9 48.7 L12.8 40.4 L21.9 39.1 L20.6 30.0 L29.6 31.5 L31.2 22.5 L39.3 26.7 L43.5 18.5 L50.0 25.0 L56.5 18.5 L60.7 26.7 L68.8 22.5 L70.4 31.5 L79.4 30.0 L78.1 39.1 L87.2 40.4 L83.1 48.7 L91.4 52.7 L63 70 L58 86 L42 86 L37 70 Z M44 72 L45 50 L43 42 L47 36 L53 37 L58 41 L53 44 L52 52 L54 72 Z" },
  { key: "unicorn_svg", name: "独角兽", d: "M30 4 L40 26 L33 32 L25 42 L17 53 L11 63 L13 71 L21 75 L31 73 L40 67 L47 74 L50 80 L52 86 L56 96 L64 96 L72 96 L80 96 L88 96 L86 84 L92 76 L82 70 L89 60 L79 55 L85 44 L74 40 L77 29 L66 27 L64 14 L57 24 L49 21 Z" },
  { key: "dolphin_svg", name: "海豚", d: "M8 55 L20 50 C30 30 55 25 70 35 L72 22 L80 38 C88 45 90 55 92 62 L80 58 L88 75 L74 66 C60 70 40 65 28 62 L15 70 L18 58 Z" },
  { key: "train_svg", name: "小火车", d: "M10 70 L10 40 L30 40 L30 25 L45 25 L45 40 L60 40 L60 20 L72 20 L72 40 L90 40 L90 70 L78 70 A8 8 0 0 1 62 70 L33 70 A8 8 0 0 1 17 70 Z" },
  { key: "piano_svg", name: "钢琴", d: "M15 20 L85 20 L85 50 L90 50 L90 62 L85 62 L85 85 L78 85 L78 62 L22 62 L22 85 L15 85 L15 62 L10 62 L10 50 L15 50 Z" },
];

const rgb = (r: number, g: number, b: number): Rgb255 => [r, g, b];

function row(key: string, title: string, shapeKey: string, points: number, level: DotLevel, start: string, end: string, startBg: Rgb255, endBg: Rgb255, a: string, b: string): DotTheme {
  return { key, title, shapeKey, points, level, start, end, startBg, endBg, ambient: [a, b] };
}

const warm = rgb(255, 235, 200);
const pink = rgb(255, 225, 235);
const sky = rgb(215, 235, 250);
const mint = rgb(220, 242, 220);
const lilac = rgb(235, 225, 250);
const lemon = rgb(255, 248, 200);

/** The sheet's themes in panel order; the seed only moves which one a page gets. */
export const dotThemes: readonly DotTheme[] = [
  // easy
  row("sun", "圆圆的太阳", "circle", 12, "easy", "sun", "sun-with-face", rgb(255, 235, 180), rgb(255, 245, 200), "star", "sparkles"),
  row("moon", "弯弯的月亮", "circle", 10, "easy", "crescent-moon", "star", sky, lilac, "sparkles", "milky-way"),
  row("star", "亮亮的星星", "star", 10, "easy", "star", "glowing-star", lemon, warm, "sparkles", "crescent-moon"),
  row("house", "暖暖的小屋", "house", 7, "easy", "house", "house-with-garden", warm, mint, "deciduous-tree", "sun"),
  row("balloon", "飞飞的气球", "circle", 14, "easy", "balloon", "party-popper", pink, sky, "confetti-ball", "sparkles"),
  row("crown", "闪闪的王冠", "crown", 12, "easy", "crown", "gem-stone", lemon, lilac, "sparkles", "star"),
  row("apple_t", "甜甜的苹果", "apple_svg", 14, "easy", "apple", "herb", rgb(255, 220, 215), rgb(220, 240, 215), "deciduous-tree", "sun"),
  row("diamond_t", "亮亮的钻石", "diamond_svg", 10, "easy", "gem-stone", "ring", sky, lilac, "sparkles", "star"),
  row("mountain_t", "高高的山峰", "mountain_svg", 10, "easy", "snow-capped-mountain", "sunrise", sky, mint, "evergreen-tree", "cloud"),
  row("raindrop_t", "圆圆的水滴", "raindrop_svg", 14, "easy", "droplet", "cloud-with-rain", sky, mint, "umbrella", "water-wave"),
  row("envelope_t", "小小的信封", "envelope_svg", 10, "easy", "envelope", "love-letter", warm, pink, "sparkles", "two-hearts"),
  row("flower5_t", "五瓣花儿", "flower5_svg", 14, "easy", "blossom", "tulip", pink, mint, "herb", "honeybee"),
  row("cloud_t", "白白的云朵", "cloud_svg", 12, "easy", "cloud", "sun-behind-small-cloud", sky, rgb(230, 242, 255), "sun", "rainbow"),
  row("egg_t", "圆圆的鸡蛋", "egg_svg", 10, "easy", "egg", "hatching-chick", lemon, warm, "baby-chick", "herb"),
  row("leaf_t", "嫩嫩的树叶", "leaf_svg", 10, "easy", "leaf-fluttering-in-wind", "seedling", mint, lemon, "deciduous-tree", "sun"),
  row("lemon_t", "黄黄的柠檬", "lemon_svg", 12, "easy", "lemon", "tropical-drink", lemon, mint, "herb", "sun"),
  row("banana_t", "弯弯的香蕉", "banana_svg", 14, "easy", "banana", "palm-tree", lemon, warm, "herb", "sun"),
  row("carrot_t", "脆脆的胡萝卜", "carrot_svg", 14, "easy", "carrot", "rabbit", warm, mint, "seedling", "sun"),
  row("lollipop_t", "甜甜的棒棒糖", "lollipop_svg", 14, "easy", "lollipop", "candy", pink, lilac, "sparkles", "star"),
  row("orange_c", "圆圆的橙子", "circle", 14, "easy", "tangerine", "herb", warm, lemon, "deciduous-tree", "sun"),
  row("soccer_c", "圆圆的足球", "circle", 14, "easy", "soccer-ball", "goal-net", mint, sky, "trophy", "sparkles"),
  row("basketball_c", "弹弹的篮球", "circle", 14, "easy", "basketball", "trophy", warm, sky, "running-shoe", "star"),
  row("clock_c", "滴答的时钟", "circle", 12, "easy", "alarm-clock", "one-oclock", sky, lemon, "watch", "sparkles"),
  row("fullmoon_c", "圆圆的满月", "circle", 12, "easy", "full-moon", "moon-cake", lilac, sky, "star", "sparkles"),
  row("glowstar_s", "闪亮的星", "star", 10, "easy", "glowing-star", "star", lemon, lilac, "sparkles", "dizzy"),
  row("shootstar_s", "划过的流星", "star", 10, "easy", "shooting-star", "comet", lilac, sky, "milky-way", "sparkles"),
  // medium
  row("heart", "粉粉的爱心", "heart", 16, "medium", "sparkling-heart", "heart-suit", pink, rgb(255, 230, 240), "sparkles", "two-hearts"),
  row("flower", "美美的花朵", "heart", 24, "medium", "hibiscus", "tulip", pink, mint, "honeybee", "butterfly"),
  row("fish", "游泳的小鱼", "fish", 21, "medium", "fish", "tropical-fish", sky, mint, "water-wave", "spiral-shell"),
  row("butterfly", "翩翩的蝴蝶", "butterfly", 24, "medium", "butterfly", "blossom", lilac, pink, "tulip", "herb"),
  row("butterfly2", "彩色的蝴蝶", "butterfly", 20, "medium", "butterfly", "rainbow", lilac, sky, "sunflower", "sparkles"),
  row("medal", "闪闪的奖章", "star", 6, "medium", "sports-medal", "trophy", lemon, warm, "1st-place-medal", "sparkles"),
  row("rabbit", "蹦蹦的小兔", "rabbit", 22, "medium", "rabbit", "carrot", pink, mint, "herb", "blossom"),
  row("bird", "飞飞的小鸟", "bird", 24, "medium", "bird", "dove", sky, mint, "cloud", "deciduous-tree"),
  row("rocket_t", "嗖嗖的火箭", "rocket_svg", 18, "medium", "rocket", "ringed-planet", lilac, sky, "star", "milky-way"),
  row("umbrella_t", "撑开的雨伞", "umbrella_svg", 22, "medium", "umbrella", "cloud-with-rain", sky, lilac, "droplet", "rainbow"),
  row("snowflake_t", "飘飘的雪花", "snowflake_svg", 24, "medium", "snowflake", "snowman", sky, rgb(230, 240, 255), "cloud-with-snow", "sparkles"),
  row("crab_t", "横行的螃蟹", "crab_svg", 22, "medium", "crab", "spiral-shell", warm, sky, "water-wave", "desert-island"),
  row("cup_t", "暖暖的茶杯", "cup_svg", 18, "medium", "hot-beverage", "teacup-without-handle", warm, lemon, "cookie", "sparkles"),
  row("ghost_t", "可爱的小怪", "ghost_svg", 20, "medium", "ghost", "jack-o-lantern", lilac, warm, "bat", "crescent-moon"),
  row("icecream_t", "甜甜的冰激凌", "icecream_svg", 22, "medium", "soft-ice-cream", "shaved-ice", pink, lemon, "sun", "sparkles"),
  row("guitar_t", "弹弹的吉他", "guitar_svg", 18, "medium", "guitar", "musical-notes", warm, lilac, "musical-note", "sparkles"),
  row("tree_xmas_t", "亮亮的圣诞树", "christmastree_svg", 16, "medium", "christmas-tree", "wrapped-gift", mint, pink, "star", "snowman"),
  row("lighthouse_t", "海边的灯塔", "lighthouse_svg", 22, "medium", "ship", "sailboat", sky, mint, "water-wave", "spiral-shell"),
  row("duck_t", "嘎嘎的小鸭", "duck_svg", 22, "medium", "duck", "baby-chick", lemon, sky, "water-wave", "herb"),
  row("pig_t", "粉粉的小猪", "pig_svg", 22, "medium", "pig", "pig-nose", pink, rgb(255, 232, 238), "herb", "sun"),
  row("frog_t", "呱呱的青蛙", "frog_svg", 20, "medium", "frog", "lotus", mint, sky, "droplet", "herb"),
  row("sailboat_t", "扬帆的小船", "sailboat_svg", 18, "medium", "sailboat", "ship", sky, mint, "water-wave", "sun"),
  row("plane_t", "翱翔的飞机", "plane_svg", 16, "medium", "airplane", "cloud", sky, rgb(230, 242, 255), "sun", "sparkles"),
  row("cake_t", "甜甜的蛋糕", "cake_svg", 18, "medium", "birthday-cake", "shortcake", pink, warm, "party-popper", "wrapped-gift"),
  row("donut_t", "圆圆的甜甜圈", "donut_svg", 24, "medium", "doughnut", "cookie", warm, pink, "sparkles", "candy"),
  row("pumpkin_t", "笑笑的南瓜", "pumpkin_svg", 20, "medium", "jack-o-lantern", "ghost", warm, lilac, "bat", "fallen-leaf"),
  row("teapot_t", "暖暖的茶壶", "teapot_svg", 24, "medium", "teapot", "hot-beverage", warm, mint, "herb", "cookie"),
  row("anchor_t", "沉沉的船锚", "anchor_svg", 22, "medium", "anchor", "ship", sky, mint, "water-wave", "spiral-shell"),
  row("watermelon_c", "甜甜的西瓜", "circle", 16, "medium", "watermelon", "sun", mint, pink, "herb", "sparkles"),
  row("peach_c", "粉粉的桃子", "circle", 16, "medium", "peach", "cherry-blossom", pink, warm, "herb", "blossom"),
  row("cookie_c", "香香的饼干", "circle", 16, "medium", "cookie", "glass-of-milk", warm, lemon, "sparkles", "star"),
  row("twohearts_h", "两颗爱心", "heart", 16, "medium", "two-hearts", "revolving-hearts", rgb(255, 220, 235), rgb(255, 225, 240), "sparkles", "cherry-blossom"),
  row("beatheart_h", "跳动的心", "heart", 16, "medium", "beating-heart", "heart-with-ribbon", pink, lilac, "sparkles", "two-hearts"),
  row("tropfish_f", "热带的小鱼", "fish", 21, "medium", "tropical-fish", "coral", sky, mint, "water-wave", "spiral-shell"),
  row("blowfish_f", "鼓鼓的河豚", "fish", 21, "medium", "blowfish", "spiral-shell", sky, lemon, "water-wave", "coral"),
  // hard
  row("cat", "可爱的小猫", "cat", 26, "hard", "cat-face", "black-cat", warm, pink, "paw-prints", "yarn"),
  row("apple", "红红的苹果", "circle", 30, "hard", "apple", "green-apple", rgb(255, 220, 215), mint, "deciduous-tree", "herb"),
  row("turtle", "慢慢的小龟", "turtle", 28, "hard", "turtle", "water-wave", mint, sky, "herb", "spiral-shell"),
  row("dog", "喵喵的小狗", "dog", 30, "hard", "dog-face", "bone", warm, lemon, "paw-prints", "guide-dog"),
  row("car", "嘟嘟的小车", "car", 28, "hard", "automobile", "taxi", sky, warm, "motorway", "fuel-pump"),
  row("tree", "高高的大树", "tree", 28, "hard", "deciduous-tree", "evergreen-tree", mint, lemon, "seedling", "sun"),
  row("whale", "海里的鲸鱼", "whale", 30, "hard", "spouting-whale", "water-wave", sky, rgb(225, 240, 250), "spiral-shell", "tropical-fish"),
  row("castle_t", "雄伟的城堡", "castle_svg", 28, "hard", "castle", "princess", lilac, pink, "crown", "sparkles"),
  row("ferris_t", "转转的摩天轮", "ferriswheel_svg", 28, "hard", "ferris-wheel", "balloon", sky, pink, "admission-tickets", "sparkles"),
  row("bicycle_t", "骑骑的小车", "bicycle_svg", 30, "hard", "bicycle", "running-shoe", mint, sky, "sun", "herb"),
  row("dinosaur_t", "大大的恐龙", "dinosaur_svg", 28, "hard", "t-rex", "sauropod", mint, warm, "palm-tree", "rock"),
  row("elephant_t", "长鼻的大象", "elephant_svg", 30, "hard", "elephant", "peanuts", sky, mint, "palm-tree", "water-wave"),
  row("owl_t", "夜里的猫头鹰", "owl_svg", 28, "hard", "owl", "crescent-moon", lilac, sky, "star", "deciduous-tree"),
  row("lion_t", "鬃毛的狮王", "lion_svg", 28, "hard", "lion", "crown", warm, lemon, "sun", "palm-tree"),
  row("peacock_t", "开屏的孔雀", "peacock_svg", 32, "hard", "peacock", "feather", mint, lilac, "sparkles", "blossom"),
  row("unicorn_t", "神奇的独角兽", "unicorn_svg", 30, "hard", "unicorn", "rainbow", lilac, pink, "sparkles", "star"),
  row("dolphin_t", "跳跃的海豚", "dolphin_svg", 26, "hard", "dolphin", "water-wave", sky, mint, "spiral-shell", "sun"),
  row("train_t", "嘟嘟的火车", "train_svg", 30, "hard", "locomotive", "railway-track", warm, sky, "bus-stop", "sun"),
  row("piano_t", "黑白键钢琴", "piano_svg", 30, "hard", "musical-notes", "musical-note", lilac, lemon, "sparkles", "star"),
];
