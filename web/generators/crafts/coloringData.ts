import type { PageTheme, Rgb255 } from "../../framework/contract";
import { colorTraceFrameThemes } from "./colorTraceData";
import type { Difficulty } from "./coloringFigures";

export interface StyleGroup {
  code: string;
  label: string;
  familyCodes: readonly string[];
}

export const styleGroups: readonly StyleGroup[] = [
  { code: "random", label: "全部图样", familyCodes: ["flower", "butterfly", "tree", "fish", "sun", "balloon", "rocket", "cake", "house", "owl"] },
  { code: "garden", label: "花园植物", familyCodes: ["flower", "butterfly", "tree"] },
  { code: "ocean", label: "自然探索", familyCodes: ["fish", "tree", "owl"] },
  { code: "sky-space", label: "天空太空", familyCodes: ["sun", "balloon", "rocket"] },
  { code: "home-life", label: "生活场景", familyCodes: ["cake", "house"] },
];

export const difficultyLabels: Record<Difficulty, string> = { easy: "简单", medium: "中等", hard: "复杂" };

export const pictureDifficultyInfo: Record<Difficulty, { age: string; tip: string }> = {
  easy: { age: "3-5 岁", tip: "单一主体 + 少量装饰，大面积空白" },
  medium: { age: "5-7 岁", tip: "主体 + 配件 + 简单背景，线条适中" },
  hard: { age: "7-8 岁", tip: "2-3 个主角 + 清晰场景，仍保留大色块" },
};

export const coloringPictureTopics: readonly { code: string; label: string }[] = [
  { code: "life-growth", label: "生活成长" },
  { code: "nature-animals", label: "自然动物" },
  { code: "festivals-seasons", label: "节日四季" },
  { code: "transport-build", label: "交通建造" },
  { code: "adventure", label: "探索冒险" },
  { code: "fairy-imagination", label: "童话想象" },
  { code: "spring-festival", label: "春节" },
  { code: "mid-autumn", label: "中秋" },
  { code: "dragon-boat", label: "端午" },
  { code: "lantern-festival", label: "元宵节" },
];

export interface ColoringPictureRow {
  slug: string;
  zh: string;
  topic: string;
  difficulty: Difficulty;
}

const rows = `tent-easy 小帐篷 adventure easy
forest-map-medium 森林寻路 adventure medium
camping-night-hard 露营夜晚 adventure hard
mugwort-easy 艾草香囊 dragon-boat easy
zongzi-easy 一颗粽子 dragon-boat easy
dragon-boat-team-medium 龙舟队 dragon-boat medium
zongzi-plate-hard 端午宴 dragon-boat hard
bear-drum-easy 敲小鼓 fairy-imagination easy
kitten-bunny-band-medium 小小乐队 fairy-imagination medium
lantern-easy 小灯笼 festivals-seasons easy
mooncake-picnic-medium 月饼野餐 festivals-seasons medium
dragon-boat-hard 龙舟小队 festivals-seasons hard
red-lantern-easy 红灯笼 lantern-festival easy
tangyuan-bowl-easy 一碗汤圆 lantern-festival easy
lantern-riddle-medium 灯谜花灯 lantern-festival medium
brushing-teeth-easy 刷牙小能手 life-growth easy
hug-pillow-easy 抱抱小枕头 life-growth easy
wash-apple-easy 洗苹果 life-growth easy
dumpling-making-medium 包饺子 life-growth medium
pack-schoolbag-medium 整理小书包 life-growth medium
slide-turns-medium 轮流玩滑梯 life-growth medium
bedtime-routine-hard 睡前准备 life-growth hard
breakfast-table-hard 早餐小店 life-growth hard
rebuild-blocks-hard 一起解决问题 life-growth hard
moon-rabbit-easy 玉兔捣药 mid-autumn easy
mooncake-box-easy 月饼礼盒 mid-autumn easy
osmanthus-tree-medium 桂花树下 mid-autumn medium
change-flying-hard 嫦娥奔月 mid-autumn hard
seedling-pot-easy 小种子发芽 nature-animals easy
butterfly-flower-medium 蝴蝶停花上 nature-animals medium
forest-concert-hard 森林音乐会 nature-animals hard
pond-observation-hard 池塘观察日 nature-animals hard
red-envelope-easy 红包 spring-festival easy
window-cutting-easy 窗花剪纸 spring-festival easy
dumplings-medium 包饺子 spring-festival medium
firecrackers-medium 鞭炮串 spring-festival medium
lion-dance-hard 舞狮 spring-festival hard
block-tower-easy 搭积木塔 transport-build easy
toy-train-repair-medium 修小火车 transport-build medium
block-house-hard 建造小屋 transport-build hard`;

export const coloringPictureRows: readonly ColoringPictureRow[] = rows.split("\n").map((line) => {
  const [slug, zh, topic, difficulty] = line.split(" ");
  return { slug: slug!, zh: zh!, topic: topic!, difficulty: difficulty as Difficulty };
});

// title | start | end | startBg | endBg | ambient, ambient — the rows past the first eight
const moreThemes = `雪国奇境|snowman|snowflake|225,235,250|235,240,250|cloud-with-snow,sparkles
蝴蝶花田|butterfly|tulip|255,230,240|230,245,220|blossom,herb
春日樱花|cherry-blossom|blossom|255,228,238|245,235,245|leaf-fluttering-in-wind,sparkles
秋日枫叶|maple-leaf|fallen-leaf|255,228,205|245,232,210|chestnut,leaf-fluttering-in-wind
冬日温暖|hot-beverage|scarf|240,228,220|235,235,245|snowflake,sparkles
热带雨林|palm-tree|parrot|215,240,215|230,245,220|herb,droplet
沙漠探险|cactus|camel|255,238,205|250,230,200|sun,desert
节日烟火|fireworks|sparkler|235,225,250|250,225,235|sparkles,star
小厨师|cook|cooking|255,235,215|245,240,225|bread,sparkles
太空漫游|rocket|ringed-planet|220,225,250|235,220,250|star,comet
童话城堡|castle|crown|240,228,250|255,235,240|sparkles,magic-wand
动物大游行|lion|elephant|255,235,200|240,230,220|paw-prints,sun
海底宝藏|octopus|gem-stone|210,235,245|215,230,250|water-wave,bubbles
糖果乐园|candy|lollipop|255,225,240|250,235,215|sparkles,two-hearts
中国风|red-paper-lantern|dragon|255,225,220|255,238,210|firecracker,sparkles
运动场|soccer-ball|trophy|220,240,225|255,240,210|sports-medal,star
独角兽魔法|unicorn|rainbow|245,228,250|255,232,240|sparkles,star
彩虹星愿|rainbow|shooting-star|250,232,225|232,230,250|star,sparkles
熊猫竹林|panda|bamboo|225,242,225|235,245,230|herb,leaf-fluttering-in-wind
章鱼乐园|octopus|tropical-fish|215,235,250|220,240,245|water-wave,spiral-shell
小蜜蜂花园|honeybee|sunflower|255,245,200|240,245,215|blossom,herb
瓢虫草地|lady-beetle|four-leaf-clover|230,245,220|245,240,215|herb,blossom
冰淇淋摊|ice-cream|soft-ice-cream|255,232,235|240,240,250|sparkles,cherries
棒棒糖店|lollipop|candy|255,228,240|245,232,250|sparkles,star
小火车之旅|locomotive|railway-car|230,235,250|245,238,225|cloud,sun
蓝天飞行|airplane|helicopter|220,235,250|235,242,250|cloud,sun
望远镜观星|telescope|milky-way|225,225,245|230,228,250|star,crescent-moon
南瓜夜|jack-o-lantern|ghost|250,232,210|235,225,245|bat,crescent-moon
音乐会|guitar|violin|240,225,250|255,235,210|musical-notes,sparkles
篮球场|basketball|trophy|255,235,215|235,240,250|star,sparkles
牧场小马|horse|horse-face|245,235,215|230,245,225|herb,sun
仙人掌沙地|cactus|desert|255,240,210|245,232,215|sun,sparkles
森林小狐狸|fox|deer|255,232,215|240,235,218|maple-leaf,leaf-fluttering-in-wind
蜗牛与蘑菇|snail|mushroom|235,245,220|245,235,225|herb,droplet
企鹅雪地|penguin|snowflake|225,238,250|235,242,250|snowman,sparkles
池塘小鸭|duck|lotus|220,240,240|230,245,225|droplet,herb
扬帆远航|sailboat|anchor|215,235,250|230,240,250|water-wave,sun
雨天彩伞|umbrella|cloud-with-rain|225,232,245|240,235,250|droplet,rainbow
海豚跃浪|dolphin|water-wave|210,235,250|220,240,245|spiral-shell,sun
大白鲸宝藏|spouting-whale|gem-stone|215,232,248|225,238,250|water-wave,sparkles
龙与花灯|dragon|red-paper-lantern|255,228,215|255,238,220|sparkles,firecracker
中国龙|dragon-face|dragon|255,225,215|250,235,215|cloud,sparkles
海洋伙伴|crab|turtle|215,238,245|225,240,240|water-wave,spiral-shell
小昆虫世界|ant|butterfly|230,245,220|245,240,220|herb,blossom
城市车队|bus|taxi|228,235,248|245,240,230|cloud,sun
工程交通|excavator|construction|255,238,205|240,238,230|sun,gear
管弦乐团|trumpet|saxophone|245,230,245|255,238,215|musical-notes,sparkles
球类运动|baseball|volleyball|225,240,230|250,240,215|star,sparkles
户外运动会|running-shoe|1st-place-medal|230,242,228|255,238,210|sun,sparkles
生日派对|birthday-cake|balloon|255,228,235|255,238,215|party-popper,sparkles
圣诞夜|christmas-tree|santa-claus|228,240,230|250,228,228|snowflake,star
农场清晨|rooster|tractor|255,240,210|235,245,220|sun,herb
牧场动物|cow|sheep|240,245,225|255,238,220|herb,sun
野生动物园|giraffe|zebra|255,238,210|240,238,222|leaf-fluttering-in-wind,sun
可爱萌宠|cat-face|dog-face|255,232,225|255,238,232|paw-prints,two-hearts
玩具总动员|teddy-bear|toy-car|255,230,238|228,236,250|sparkles,star
公主与城堡|princess|castle|250,228,242|240,230,250|crown,sparkles
水果摊|apple|banana|255,225,220|255,242,210|cherries,sparkles
果园丰收|peach|pear|255,232,220|240,245,215|leaf-fluttering-in-wind,sun
热带水果|pineapple|mango|255,240,205|245,235,215|palm-tree,sun
甜甜圈店|doughnut|cupcake|255,228,232|250,236,218|sparkles,two-hearts
快餐时光|hamburger|french-fries|255,235,210|255,228,215|sparkles,hot-dog
点心下午茶|teacup-without-handle|shortcake|250,235,225|245,235,240|sparkles,cookie
郁金香花田|tulip|hyacinth|255,225,238|240,235,250|herb,blossom
盆栽花园|potted-plant|seedling|228,242,225|245,240,225|herb,droplet
棕榈海岛|palm-tree|desert-island|215,240,240|255,240,210|water-wave,sun
森林四季|deciduous-tree|evergreen-tree|225,242,222|245,235,218|fallen-leaf,snowflake
高山探险|snow-capped-mountain|compass|228,238,245|240,238,230|cloud,sun
无人岛|desert-island|palm-tree|220,238,245|250,238,215|water-wave,sun
皎月之夜|full-moon|crescent-moon|228,228,245|235,232,248|star,sparkles
外星来客|alien|flying-saucer|228,240,230|232,228,250|star,ringed-planet
雷暴天气|cloud-with-lightning|high-voltage|228,232,242|240,238,228|droplet,cloud
小画家|artist-palette|paintbrush|250,235,225|235,240,250|sparkles,crayon
小小科学家|microscope|test-tube|224,236,245|228,240,235|dna,sparkles`;

const triple = (s: string): Rgb255 => s.split(",").map(Number) as unknown as Rgb255;

/** The frame themes of the colouring pages; the first eight are those of colour by trace. */
export const coloringThemes: readonly PageTheme[] = [
  ...colorTraceFrameThemes,
  ...moreThemes.split("\n").map((line) => {
    const [title, start, end, startBg, endBg, ambient] = line.split("|");
    const [a, b] = ambient!.split(",");
    return { title: title!, start: start!, end: end!, startBg: triple(startBg!), endBg: triple(endBg!), ambient: [a!, b!] as const };
  }),
];
