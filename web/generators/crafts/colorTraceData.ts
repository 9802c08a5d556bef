import type { PageTheme, Rgb255 } from "../../framework/contract";
import { countTopicItems, type NamedSlug } from "../../framework/pictureNames";

/** A topic whose pool holds named pictures. */
export interface NamedTopic extends PageTheme {
  key: string;
  label: string;
  pool: readonly NamedSlug[];
}

/** "slug 名字, slug 名字" → named pictures. */
export const named = (text: string): NamedSlug[] =>
  text.split(",").map((pair) => {
    const [slug, zh] = pair.trim().split(" ");
    return { slug: slug!, zh: zh! };
  });

export const row = (
  key: string,
  label: string,
  title: string,
  start: string,
  end: string,
  startBg: Rgb255,
  endBg: Rgb255,
  ambient: [string, string],
  pool: readonly NamedSlug[],
): NamedTopic => ({ key, label, title, start, end, startBg, endBg, ambient, pool: pool.map(withName) });

// Pictures of the count-topic pools that neither dictionary names; a page never shows a key as its title.
const unnamedPictures: Readonly<Record<string, string>> = { "sport-utility-vehicle": "越野车" };

const withName = (item: NamedSlug): NamedSlug => (item.zh === item.slug && unnamedPictures[item.slug] ? { slug: item.slug, zh: unnamedPictures[item.slug]! } : item);

export const colorTraceTopics: readonly NamedTopic[] = [
  row("fruits", "水果", "甜甜水果", "apple", "watermelon", [255, 220, 220], [255, 235, 200], ["cherry-blossom", "sun"], countTopicItems("fruits")),
  row("vegetables", "蔬菜", "新鲜蔬菜", "carrot", "tomato", [255, 230, 210], [255, 220, 215], ["herb", "leafy-green"], countTopicItems("vegetables")),
  row("wild-animals", "野生动物", "野外伙伴", "lion", "elephant", [255, 235, 200], [240, 230, 220], ["leaf-fluttering-in-wind", "sun"], countTopicItems("wild-animals")),
  row("farm-animals", "农场动物", "农场朋友", "cow-face", "pig", [255, 235, 200], [255, 225, 210], ["herb", "sun"], named(
    "cow-face 奶牛, pig 小猪, sheep 绵羊, horse-face 小马, chicken 母鸡, duck 小鸭, rabbit 兔子, goat 山羊, rooster 公鸡, front-facing-baby-chick 小鸡, dog-face 小狗, cat-face 小猫, donkey 毛驴, llama 羊驼, goose 大鹅, ox 牛, ram 公羊, water-buffalo 水牛, horse 马, turkey 火鸡, corgi 柯基犬, golden-retriever 金毛犬",
  )),
  row("sea-creatures", "海洋生物", "海洋世界", "tropical-fish", "octopus", [215, 235, 250], [200, 230, 240], ["water-wave", "spiral-shell"], countTopicItems("sea-creatures")),
  row("insects", "昆虫", "小小昆虫", "honeybee", "butterfly", [255, 250, 200], [220, 235, 250], ["blossom", "herb"], named(
    "honeybee 蜜蜂, butterfly 蝴蝶, ant 蚂蚁, lady-beetle 瓢虫, spider 蜘蛛, snail 蜗牛, cricket 蟋蟀, beetle 甲虫, mosquito 蚊子, fly 苍蝇, worm 毛毛虫, scorpion 蝎子, dragonfly 蜻蜓, firefly 萤火虫, caterpillar 毛虫, grasshopper 蚱蜢, mantis 螳螂, cicada 知了, moth 飞蛾, ladybug 瓢虫, bee 蜜蜂, wasp 黄蜂",
  )),
  row("instruments", "乐器", "音乐时间", "guitar", "violin", [240, 225, 250], [255, 235, 210], ["musical-notes", "sparkles"], countTopicItems("instruments")),
  row("vehicles", "交通", "交通工具", "automobile", "airplane", [220, 230, 250], [240, 240, 245], ["cloud", "sun"], countTopicItems("vehicles")),
  row("toys", "玩具", "玩具盒子", "teddy-bear", "balloon", [255, 225, 235], [255, 240, 200], ["sparkles", "star"], named(
    "teddy-bear 小熊, balloon 气球, kite 风筝, yo-yo 悠悠球, soccer-ball 足球, basketball 篮球, puzzle 拼图, magic-wand 魔法棒, joystick 游戏机, game-die 骰子, wrapped-gift 礼物, crown 皇冠, toy-car 玩具车, carousel-horse 旋转木马, nesting-dolls 套娃, crystal-ball 水晶球, dice 骰子, video-game 游戏机, chess-pawn 棋子, playground-slide 滑梯",
  )),
  row("birds", "鸟类", "鸟语花香", "owl", "peacock", [220, 240, 230], [225, 235, 245], ["feather", "leaf-fluttering-in-wind"], named(
    "owl 猫头鹰, peacock 孔雀, swan 天鹅, parrot 鹦鹉, flamingo 火烈鸟, penguin 企鹅, eagle 老鹰, dove 鸽子, duck 鸭子, rooster 公鸡, toucan 巨嘴鸟, hummingbird 蜂鸟, goose 大鹅, sparrow 麻雀, woodpecker 啄木鸟",
  )),
  row("flowers", "花卉", "花花世界", "rose", "sunflower", [255, 225, 235], [255, 245, 200], ["blossom", "herb"], named(
    "rose 玫瑰, tulip 郁金香, sunflower 向日葵, hibiscus 木槿, lotus 莲花, cherry-blossom 樱花, blossom 花朵, hyacinth 风信子, bouquet 花束, white-flower 白花, four-leaf-clover 四叶草, maple-leaf 枫叶, cactus 仙人掌, potted-plant 盆栽",
  )),
];

const theme = (title: string, start: string, end: string, startBg: Rgb255, endBg: Rgb255, ambient: [string, string]): PageTheme => ({
  title,
  start,
  end,
  startBg,
  endBg,
  ambient,
});

/** The frame themes of the colour-by-trace pages; the first eight colouring themes too. */
export const colorTraceFrameThemes: readonly PageTheme[] = [
  theme("梦幻花园", "cherry-blossom", "herb", [255, 225, 235], [220, 240, 215], ["blossom", "leaf-fluttering-in-wind"]),
  theme("海洋深处", "spiral-shell", "water-wave", [215, 235, 250], [200, 230, 240], ["droplet", "star"]),
  theme("森林秘境", "evergreen-tree", "fallen-leaf", [220, 240, 215], [240, 225, 200], ["leaf-fluttering-in-wind", "chestnut"]),
  theme("星空奇遇", "glowing-star", "milky-way", [225, 220, 245], [220, 225, 240], ["sparkles", "dizzy"]),
  theme("甜品时光", "cupcake", "strawberry", [255, 225, 235], [255, 220, 220], ["cherry-blossom", "sparkles"]),
  theme("夏日午后", "sun", "watermelon", [255, 235, 180], [255, 220, 220], ["herb", "droplet"]),
  theme("彩虹之上", "rainbow", "cloud", [255, 230, 220], [240, 240, 245], ["sparkles", "star"]),
  theme("魔法学院", "magic-wand", "sparkles", [240, 225, 250], [255, 225, 240], ["crescent-moon", "star"]),
];
