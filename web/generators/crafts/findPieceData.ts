import type { PageTheme, Rgb255 } from "../../framework/contract";
import { countTopicItems } from "../../framework/pictureNames";
import { named, row, type NamedTopic } from "./colorTraceData";

export const findPieceTopics: readonly NamedTopic[] = [
  row("fruits", "水果", "水果碎片", "apple", "watermelon", [255, 220, 220], [255, 235, 200], ["cherry-blossom", "sun"], countTopicItems("fruits")),
  row("vegetables", "蔬菜", "蔬菜碎片", "carrot", "tomato", [255, 230, 210], [255, 220, 215], ["herb", "leafy-green"], countTopicItems("vegetables")),
  row("wild-animals", "野生动物", "野外伙伴", "lion", "elephant", [255, 235, 200], [240, 230, 220], ["leaf-fluttering-in-wind", "sun"], countTopicItems("wild-animals")),
  row("farm-animals", "农场动物", "农场朋友", "cow-face", "pig", [255, 235, 200], [255, 225, 210], ["herb", "sun"], named(
    "cow-face 奶牛, pig 小猪, sheep 绵羊, horse-face 小马, chicken 母鸡, duck 小鸭, rabbit 兔子, goat 山羊, rooster 公鸡, front-facing-baby-chick 小鸡, dog-face 小狗, cat-face 小猫, goose 鹅, donkey 驴, llama 羊驼, turkey 火鸡, ox 公牛, baby-chick 雏鸡, ram 公羊, hamster 仓鼠, poodle 贵宾犬, tractor-farm 拖拉机",
  )),
  row("sea-creatures", "海洋生物", "海洋世界", "tropical-fish", "octopus", [215, 235, 250], [200, 230, 240], ["water-wave", "spiral-shell"], countTopicItems("sea-creatures")),
  row("vehicles", "交通", "交通工具", "automobile", "airplane", [220, 230, 250], [240, 240, 245], ["cloud", "sun"], countTopicItems("vehicles")),
  row("toys", "玩具", "玩具盒子", "teddy-bear", "balloon", [255, 225, 235], [255, 240, 200], ["sparkles", "star"], named(
    "teddy-bear 小熊, balloon 气球, kite 风筝, yo-yo 悠悠球, soccer-ball 足球, basketball 篮球, puzzle 拼图, magic-wand 魔法棒, joystick 游戏机, game-die 骰子, wrapped-gift 礼物, crown 皇冠, carousel-horse 旋转木马, nesting-dolls 套娃, japanese-dolls 人偶, toy-car 玩具车, crystal-ball 水晶球, dice 骰子, chess-pawn 棋子, water-pistol 水枪, joystick 游戏机, playground-slide 滑梯",
  )),
  row("food", "食物", "美味食物", "pizza", "hamburger", [255, 225, 215], [255, 235, 200], ["sparkles", "herb"], named(
    "pizza 披萨, hamburger 汉堡, french-fries 薯条, hot-dog 热狗, cookie 饼干, cupcake 纸杯蛋糕, soft-ice-cream 甜筒, doughnut 甜甜圈, bread 面包, pretzel 椒盐脆饼, popcorn 爆米花, birthday-cake 生日蛋糕, sushi 寿司, sandwich 三明治, noodles 面条, taco 墨西哥卷, candy 糖果, lollipop 棒棒糖, waffle 华夫饼, pancakes 松饼, ice-cream 冰淇淋, dumpling 饺子, bubble-tea 珍珠奶茶",
  )),
  row("school", "校园", "校园碎片", "graduation-cap", "pencil", [255, 235, 200], [220, 230, 245], ["star", "sparkles"], named(
    "graduation-cap 学士帽, pencil 铅笔, backpack 书包, notebook 笔记本, book 书本, abacus 算盘, crayon 蜡笔, paintbrush 画笔, straight-ruler 直尺, triangular-ruler 三角板, school 学校, globe-showing-europe-africa 地球仪, scissors 剪刀, microscope 显微镜, globe 地球, book 课本, crayon 蜡笔, open-book 翻开的书, school-bus 校车, fountain-pen 钢笔, clipboard 写字板, bookmark 书签",
  )),
  row("music", "乐器", "乐器碎片", "guitar", "piano", [240, 225, 250], [255, 235, 215], ["musical-note", "sparkles"], named(
    "guitar 吉他, piano 钢琴, violin 小提琴, drum 鼓, trumpet 小号, saxophone 萨克斯, flute 笛子, microphone 麦克风, accordion 手风琴, banjo 班卓琴, long-drum 长鼓, maracas 沙锤, cello 大提琴, harp 竖琴, xylophone 木琴, ukulele 尤克里里, banjo 班卓琴, tambourine 铃鼓, erhu 二胡, pipa 琵琶, guzheng 古筝, harmonica 口琴",
  )),
  row("festive", "节日", "节日碎片", "balloon", "wrapped-gift", [255, 220, 230], [255, 235, 200], ["sparkles", "party-popper"], named(
    "balloon 气球, wrapped-gift 礼物, birthday-cake 生日蛋糕, party-popper 拉炮, confetti-ball 彩球, fireworks 烟花, sparkler 仙女棒, firecracker 鞭炮, red-paper-lantern 灯笼, red-envelope 红包, moon-cake 月饼, christmas-tree 圣诞树, snowman 雪人, jack-o-lantern 南瓜灯, pinata 皮纳塔, christmas-tree 圣诞树, candle 蜡烛, santa-claus 圣诞老人, dragon-boat 龙舟, chinese-knot 中国结, wrapped-gift 礼物, ghost 幽灵",
  )),
  row("sports", "运动", "运动碎片", "soccer-ball", "trophy", [255, 235, 200], [220, 240, 215], ["sun", "sparkles"], named(
    "soccer-ball 足球, basketball 篮球, tennis 网球, volleyball 排球, baseball 棒球, badminton 羽毛球, american-football 橄榄球, ice-skate 冰刀, skis 滑雪板, snowboarder 单板, trophy 奖杯, sports-medal 奖牌, bicycle 自行车, bowling 保龄球, skateboard 滑板, roller-skate 旱冰鞋, ping-pong 乒乓球, boxing-glove 拳击手套, flying-disc 飞盘, hiking-boot 登山靴, rugby-football 橄榄球, sled 雪橇",
  )),
  row("household", "居家", "居家碎片", "house", "couch-and-lamp", [255, 235, 215], [240, 240, 245], ["sparkles", "herb"], named(
    "house 房子, couch-and-lamp 沙发台灯, bed 小床, chair 椅子, door 门, framed-picture 相框, candle 蜡烛, flashlight 手电, teapot 茶壶, alarm-clock 闹钟, telephone-receiver 电话, books 书籍, bathtub 浴缸, refrigerator 冰箱, television 电视, washing-machine 洗衣机, mirror 镜子, broom 扫帚, key 钥匙, light-bulb 灯泡, window 窗户, toilet 马桶",
  )),
  row("nature", "自然", "自然碎片", "rainbow", "sun", [220, 235, 250], [255, 240, 200], ["sparkles", "cloud"], named(
    "sun 太阳, crescent-moon 月亮, rainbow 彩虹, cloud 云朵, snowflake 雪花, star 星星, deciduous-tree 大树, tulip 郁金香, cherry-blossom 樱花, mountain 山峰, volcano 火山, fire 火, sunflower 向日葵, rose 玫瑰, lotus 莲花, cactus 仙人掌, palm-tree 棕榈树, maple-leaf 枫叶, four-leaf-clover 四叶草, bamboo 竹子, seedling 嫩芽, tree 树",
  )),
  row("chinese-festival", "中国节日", "中国节日碎片", "red-envelope", "moon-cake", [255, 230, 230], [255, 240, 215], ["firecracker", "red-paper-lantern"], named(
    "zongzi 粽子, tangyuan 汤圆, moon-cake 月饼, lantern-string 灯笼, red-pocket-stack 红包, spring-couplet 春联, paper-cut-art 剪纸, firecracker-string 鞭炮, dragon-boat 龙舟, wormwood-leaf 艾草, fragrance-pouch 香囊, moon-rabbit 玉兔, chinese-knot 中国结, guzheng 古筝, ink-brush 毛笔",
  )),
  row("solar-terms", "二十四节气", "节气碎片", "term-lichun", "term-dongzhi", [225, 245, 225], [245, 240, 225], ["leaf-fluttering-in-wind", "cherry-blossom"], named(
    "term-lichun 立春, term-yushui 雨水, term-chunfen 春分, term-qingming 清明, term-lixia 立夏, term-xiazhi 夏至, term-xiaoshu 小暑, term-dashu 大暑, term-liqiu 立秋, term-qiufen 秋分, term-shuangjiang 霜降, term-lidong 立冬, term-xiaoxue 小雪, term-daxue 大雪, term-dongzhi 冬至, term-xiaohan 小寒",
  )),
  row("chinese-zodiac", "十二生肖", "生肖碎片", "zodiac-rat", "zodiac-pig", [255, 240, 220], [255, 230, 230], ["red-envelope", "sparkles"], named(
    "zodiac-rat 鼠, zodiac-ox 牛, zodiac-tiger 虎, zodiac-rabbit 兔, zodiac-dragon 龙, zodiac-snake 蛇, zodiac-horse 马, zodiac-goat 羊, zodiac-monkey 猴, zodiac-rooster 鸡, zodiac-dog 狗, zodiac-pig 猪",
  )),
  row("world-flags", "世界国旗", "国旗碎片", "flag-cn", "flag-us", [225, 240, 250], [235, 245, 250], ["globe-showing-americas", "airplane"], named(
    "flag-cn 中国, flag-jp 日本, flag-kr 韩国, flag-us 美国, flag-gb 英国, flag-fr 法国, flag-de 德国, flag-it 意大利, flag-es 西班牙, flag-ru 俄罗斯, flag-ca 加拿大, flag-br 巴西, flag-au 澳大利亚, flag-in 印度, flag-th 泰国, flag-sg 新加坡",
  )),
  row("birds", "鸟类", "鸟类碎片", "owl", "peacock", [220, 240, 245], [240, 240, 220], ["leaf-fluttering-in-wind", "cloud"], named(
    "owl 猫头鹰, penguin 企鹅, peacock 孔雀, swan 天鹅, parrot 鹦鹉, flamingo 火烈鸟, eagle 老鹰, dove 鸽子, toucan 巨嘴鸟, phoenix-bird 凤凰",
  )),
  row("insects", "昆虫", "昆虫碎片", "butterfly", "ladybug", [225, 245, 220], [245, 235, 220], ["cherry-blossom", "leaf-fluttering-in-wind"], named(
    "butterfly 蝴蝶, bee 蜜蜂, ladybug 瓢虫, dragonfly 蜻蜓, snail 蜗牛, ant 蚂蚁, beetle 甲虫, caterpillar 毛毛虫, grasshopper 蚱蜢, spider 蜘蛛",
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

export const findPieceFrameThemes: readonly PageTheme[] = [
  theme("梦幻花园", "cherry-blossom", "herb", [255, 225, 235], [220, 240, 215], ["blossom", "leaf-fluttering-in-wind"]),
  theme("海洋深处", "spiral-shell", "water-wave", [215, 235, 250], [200, 230, 240], ["droplet", "star"]),
  theme("森林秘境", "evergreen-tree", "fallen-leaf", [220, 240, 215], [240, 225, 200], ["leaf-fluttering-in-wind", "chestnut"]),
  theme("星空奇遇", "glowing-star", "milky-way", [225, 220, 245], [220, 225, 240], ["sparkles", "dizzy"]),
  theme("甜品时光", "cupcake", "strawberry", [255, 225, 235], [255, 220, 220], ["cherry-blossom", "sparkles"]),
  theme("彩虹之上", "rainbow", "cloud", [255, 230, 220], [240, 240, 245], ["sparkles", "star"]),
  theme("魔法学院", "magic-wand", "sparkles", [240, 225, 250], [255, 225, 240], ["crescent-moon", "star"]),
];

export const findPieceLevels = {
  easy: { holes: 3, radiusFactor: 0.18, label: "简单" },
  medium: { holes: 5, radiusFactor: 0.13, label: "中等" },
  hard: { holes: 7, radiusFactor: 0.11, label: "挑战" },
  expert: { holes: 9, radiusFactor: 0.09, label: "专家" },
} as const;

export type FindPieceDifficulty = keyof typeof findPieceLevels;
