import type { ThemedPool } from "../../framework/contract";

// The matching sheet's own topics. Row order matters: "random" picks a row by index.

export interface MatchingTopicRow extends ThemedPool {
  key: string;
  label: string;
}

export const matchingTopics: readonly MatchingTopicRow[] = [
  {
    key: "wild-animals", label: "野生动物", title: "找相同 · 野生动物",
    start: "lion", end: "elephant", startBg: [255, 235, 200], endBg: [240, 230, 220],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    pool: [
      "lion", "elephant", "giraffe", "zebra", "tiger", "monkey", "kangaroo", "panda", "rhinoceros",
      "hippopotamus", "leopard", "fox", "bear", "wolf", "camel", "gorilla", "cheetah", "deer",
    ],
  },
  {
    key: "sea-creatures", label: "海洋生物", title: "找相同 · 海洋生物",
    start: "tropical-fish", end: "octopus", startBg: [215, 235, 250], endBg: [200, 230, 240],
    ambient: ["water-wave", "spiral-shell"],
    pool: [
      "tropical-fish", "octopus", "crab", "shrimp", "spouting-whale", "shark", "dolphin", "spiral-shell",
      "blowfish", "lobster", "turtle", "penguin", "seahorse", "jellyfish", "narwhal", "stingray", "seal",
      "manatee",
    ],
  },
  {
    key: "farm", label: "农场动物", title: "找相同 · 农场动物",
    start: "cow-face", end: "pig", startBg: [255, 235, 200], endBg: [255, 225, 210],
    ambient: ["herb", "sun"],
    pool: [
      "cow-face", "pig", "sheep", "horse-face", "chicken", "duck", "rabbit", "goat", "rooster",
      "front-facing-baby-chick", "dog-face", "cat-face", "donkey", "turkey", "llama", "goose", "hamster",
      "mouse",
    ],
  },
  {
    key: "fruits", label: "水果", title: "找相同 · 水果",
    start: "apple", end: "watermelon", startBg: [255, 220, 220], endBg: [255, 235, 200],
    ambient: ["cherry-blossom", "sun"],
    pool: [
      "apple", "watermelon", "banana", "grapes", "strawberry", "peach", "pear", "cherries", "pineapple",
      "mango", "tangerine", "lemon", "blueberries", "kiwi", "orange-fruit", "plum", "apricot",
      "coconut-fruit",
    ],
  },
  {
    key: "vegetables", label: "蔬菜", title: "找相同 · 蔬菜",
    start: "carrot", end: "tomato", startBg: [255, 230, 210], endBg: [255, 220, 215],
    ambient: ["herb", "leafy-green"],
    pool: [
      "carrot", "tomato", "broccoli", "cucumber", "ear-of-corn", "leafy-green", "onion", "mushroom",
      "hot-pepper", "garlic", "eggplant", "potato", "avocado", "spinach", "cabbage", "pumpkin-veg", "celery",
      "asparagus",
    ],
  },
  {
    key: "vehicles", label: "交通工具", title: "找相同 · 交通工具",
    start: "automobile", end: "airplane", startBg: [220, 230, 250], endBg: [240, 240, 245],
    ambient: ["cloud", "sun"],
    pool: [
      "automobile", "airplane", "bus", "fire-engine", "police-car", "ambulance", "tractor", "ship",
      "sailboat", "locomotive", "helicopter", "rocket", "motorcycle", "bicycle", "skateboard", "parachute",
      "aerial-tramway", "motor-scooter",
    ],
  },
  {
    key: "food", label: "美味食物", title: "找相同 · 美味食物",
    start: "pizza", end: "hamburger", startBg: [255, 225, 215], endBg: [255, 235, 200],
    ambient: ["sparkles", "herb"],
    pool: [
      "pizza", "hamburger", "french-fries", "hot-dog", "cookie", "cupcake", "soft-ice-cream", "doughnut",
      "bread", "pretzel", "popcorn", "birthday-cake", "sushi", "dumpling", "noodles", "shaved-ice", "candy",
      "chocolate",
    ],
  },
  {
    key: "instruments", label: "乐器", title: "找相同 · 乐器",
    start: "guitar", end: "violin", startBg: [240, 225, 250], endBg: [255, 235, 210],
    ambient: ["musical-notes", "sparkles"],
    pool: [
      "guitar", "violin", "trumpet", "drum", "saxophone", "piano", "accordion", "banjo", "long-drum",
      "maracas", "musical-note", "musical-notes", "harp", "flute", "clarinet", "cello", "xylophone",
      "harmonica",
    ],
  },
  {
    key: "weather", label: "天气", title: "找相同 · 天气",
    start: "sun", end: "rainbow", startBg: [255, 235, 180], endBg: [220, 235, 250],
    ambient: ["cloud", "umbrella"],
    pool: [
      "sun", "rainbow", "cloud", "cloud-with-rain", "cloud-with-snow", "cloud-with-lightning", "tornado",
      "snowflake", "umbrella-with-rain-drops", "fog", "thermometer", "sun-behind-cloud", "sun-with-face",
      "sunrise", "droplet", "snowman", "wind-face", "cloud-with-lightning-and-rain",
    ],
  },
  {
    key: "space", label: "太空", title: "找相同 · 太空",
    start: "rocket", end: "ringed-planet", startBg: [220, 225, 250], endBg: [235, 220, 250],
    ambient: ["star", "sparkles"],
    pool: [
      "rocket", "ringed-planet", "star", "crescent-moon", "comet", "satellite", "flying-saucer", "alien",
      "milky-way", "telescope", "globe-showing-americas", "sun", "glowing-star", "new-moon", "astronaut",
      "sparkles", "dizzy", "shooting-star",
    ],
  },
  {
    key: "festival", label: "节日庆典", title: "找相同 · 节日庆典",
    start: "balloon", end: "wrapped-gift", startBg: [255, 220, 230], endBg: [255, 230, 210],
    ambient: ["sparkles", "party-popper"],
    pool: [
      "balloon", "wrapped-gift", "party-popper", "birthday-cake", "jack-o-lantern", "christmas-tree",
      "santa-claus", "tanabata-tree", "fireworks", "confetti-ball", "ribbon", "carp-streamer", "sparkler",
      "clinking-glasses", "wind-chime", "snowman-without-snow", "ticket", "umbrella",
    ],
  },
  {
    key: "clothes", label: "衣物穿搭", title: "找相同 · 衣物穿搭",
    start: "t-shirt", end: "running-shoe", startBg: [255, 230, 240], endBg: [240, 235, 250],
    ambient: ["sparkles", "ribbon"],
    pool: [
      "t-shirt", "jeans", "dress", "kimono", "coat", "scarf", "gloves", "socks", "running-shoe", "top-hat",
      "sunglasses", "glasses", "ballet-shoes", "boots", "high-heeled-shoe", "handbag", "bikini", "shorts",
    ],
  },
  {
    key: "school", label: "学习用品", title: "找相同 · 学习用品",
    start: "graduation-cap", end: "pencil", startBg: [255, 235, 200], endBg: [220, 230, 245],
    ambient: ["star", "sparkles"],
    pool: [
      "graduation-cap", "pencil", "backpack", "notebook", "book", "abacus", "crayon", "paintbrush",
      "straight-ruler", "triangular-ruler", "school", "books", "scissors", "pushpin", "paperclip",
      "fountain-pen", "microscope", "telescope",
    ],
  },
  {
    key: "sports", label: "运动器械", title: "找相同 · 运动器械",
    start: "soccer-ball", end: "trophy", startBg: [255, 235, 200], endBg: [220, 240, 215],
    ambient: ["sun", "sparkles"],
    pool: [
      "soccer-ball", "basketball", "tennis", "volleyball", "baseball", "badminton", "american-football",
      "ice-skate", "skis", "snowboarder", "trophy", "sports-medal", "boxing-glove", "ping-pong",
      "field-hockey", "lacrosse", "diving-mask", "fishing-pole",
    ],
  },
  {
    key: "emotions", label: "表情心情", title: "找相同 · 表情心情",
    start: "smiling-face", end: "crying-face", startBg: [255, 235, 200], endBg: [255, 225, 230],
    ambient: ["sparkles", "two-hearts"],
    pool: [
      "smiling-face", "grinning-face", "crying-face", "angry-face", "fearful-face", "sleeping-face",
      "partying-face", "neutral-face", "smiling-face-with-heart-eyes", "smiling-face-with-sunglasses",
      "nerd-face", "exploding-head", "winking-face", "face-with-tears-of-joy", "hugging-face", "zany-face",
      "shushing-face", "face-with-rolling-eyes",
    ],
  },
  {
    key: "chinese-festival", label: "中国节日", title: "找相同 · 中国节日",
    start: "lantern-string", end: "moon-cake", startBg: [255, 230, 230], endBg: [255, 240, 215],
    ambient: ["firecracker", "red-paper-lantern"],
    pool: [
      "zongzi", "tangyuan", "moon-cake", "lantern-string", "red-pocket-stack", "spring-couplet",
      "paper-cut-art", "firecracker-string", "dragon-boat", "wormwood-leaf", "fragrance-pouch", "moon-rabbit",
      "dragon-dance", "kite", "lotus", "red-envelope", "chinese-knot", "yin-yang",
    ],
  },
  {
    key: "solar-terms", label: "二十四节气", title: "找相同 · 二十四节气",
    start: "term-lichun", end: "term-dongzhi", startBg: [225, 245, 225], endBg: [245, 240, 225],
    ambient: ["leaf-fluttering-in-wind", "cherry-blossom"],
    pool: [
      "term-lichun", "term-yushui", "term-qingming", "term-lixia", "term-xiazhi", "term-dashu", "term-liqiu",
      "term-qiufen", "term-shuangjiang", "term-lidong", "term-daxue", "term-dongzhi", "term-jingzhe",
      "term-chunfen", "term-guyu", "term-mangzhong", "term-chushu", "term-xiaoxue",
    ],
  },
  {
    key: "chinese-zodiac", label: "十二生肖", title: "找相同 · 十二生肖",
    start: "zodiac-dragon", end: "zodiac-tiger", startBg: [255, 240, 220], endBg: [255, 230, 230],
    ambient: ["red-envelope", "sparkles"],
    pool: [
      "zodiac-rat", "zodiac-ox", "zodiac-tiger", "zodiac-rabbit", "zodiac-dragon", "zodiac-snake",
      "zodiac-horse", "zodiac-goat", "zodiac-monkey", "zodiac-rooster", "zodiac-dog", "zodiac-pig", "rat",
      "ox", "tiger", "rabbit", "dragon", "snake",
    ],
  },
  {
    key: "world-flags", label: "世界国旗", title: "找相同 · 世界国旗",
    start: "flag-cn", end: "flag-us", startBg: [225, 240, 250], endBg: [235, 245, 250],
    ambient: ["globe-showing-americas", "airplane"],
    pool: [
      "flag-cn", "flag-jp", "flag-kr", "flag-us", "flag-gb", "flag-fr", "flag-de", "flag-it", "flag-ru",
      "flag-ca", "flag-br", "flag-au", "flag-in", "flag-mx", "flag-es", "flag-sg", "flag-za", "flag-se",
    ],
  },
  {
    key: "flowers", label: "花朵", title: "找相同 · 花朵",
    start: "tulip", end: "rose", startBg: [255, 225, 235], endBg: [255, 235, 240],
    ambient: ["cherry-blossom", "leaf-fluttering-in-wind"],
    pool: [
      "tulip", "rose", "cherry-blossom", "sunflower", "hibiscus", "lotus", "blossom", "bouquet",
      "four-leaf-clover", "herb", "seedling", "fallen-leaf", "white-flower", "potted-plant", "maple-leaf",
      "cactus", "evergreen-tree", "bamboo",
    ],
  },
  {
    key: "insects", label: "昆虫", title: "找相同 · 昆虫",
    start: "butterfly", end: "honeybee", startBg: [225, 245, 220], endBg: [255, 240, 215],
    ambient: ["herb", "sun"],
    pool: [
      "butterfly", "honeybee", "lady-beetle", "caterpillar", "ant", "dragonfly", "snail", "cricket",
      "firefly", "spider", "bug", "worm", "bee", "ladybug", "beetle", "grasshopper", "mosquito", "moth",
      "scorpion", "mantis",
    ],
  },
  {
    key: "buildings", label: "建筑", title: "找相同 · 建筑",
    start: "house", end: "castle", startBg: [240, 235, 245], endBg: [220, 230, 245],
    ambient: ["sparkles", "sun"],
    pool: [
      "house", "castle", "office-building", "school", "convenience-store", "hospital", "bank",
      "house-with-garden", "japanese-castle", "mosque", "church", "stadium", "hotel", "factory",
      "tokyo-tower", "statue-of-liberty", "classical-building", "houses",
    ],
  },
  {
    key: "birds", label: "鸟类", title: "找相同 · 鸟类",
    start: "parrot", end: "owl", startBg: [225, 245, 235], endBg: [255, 240, 220],
    ambient: ["feather", "leaf-fluttering-in-wind"],
    pool: [
      "owl", "parrot", "peacock", "flamingo", "swan", "eagle", "penguin", "dove", "duck", "rooster", "toucan",
      "hummingbird", "sparrow", "crane-bird", "woodpecker", "feather", "goose", "turkey",
    ],
  },
  {
    key: "toys", label: "玩具", title: "找相同 · 玩具",
    start: "teddy-bear", end: "kite", startBg: [255, 230, 240], endBg: [255, 235, 215],
    ambient: ["sparkles", "balloon"],
    pool: [
      "teddy-bear", "kite", "yo-yo", "puzzle", "dice", "balloon", "carousel-horse", "joystick", "toy-car",
      "playground-slide", "nesting-dolls", "japanese-dolls", "crystal-ball", "video-game", "chess-pawn",
      "soccer-ball",
    ],
  },
  {
    key: "drinks", label: "饮料", title: "找相同 · 饮料",
    start: "bubble-tea", end: "glass-of-milk", startBg: [255, 235, 225], endBg: [240, 235, 250],
    ambient: ["sparkles", "hot-beverage"],
    pool: [
      "glass-of-milk", "juice", "bubble-tea", "hot-beverage", "teapot", "teacup-without-handle", "cola",
      "soda-can", "cup-with-straw", "baby-bottle", "water-bottle", "tropical-drink", "beverage-box",
      "soy-milk", "wine-glass", "cocktail-glass",
    ],
  },
  {
    key: "professions", label: "各行各业", title: "找相同 · 各行各业",
    start: "teacher", end: "firefighter", startBg: [225, 235, 250], endBg: [255, 235, 215],
    ambient: ["sparkles", "star"],
    pool: [
      "teacher", "firefighter", "police-officer", "astronaut", "cook", "farmer", "pilot", "scientist",
      "artist", "singer", "construction-worker", "health-worker", "judge", "detective", "mechanic", "ninja",
      "guard", "factory-worker",
    ],
  },
  {
    key: "nature", label: "自然风景", title: "找相同 · 自然风景",
    start: "mountain", end: "rainbow", startBg: [225, 240, 225], endBg: [220, 235, 250],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    pool: [
      "mountain", "volcano", "rainbow", "palm-tree", "cactus", "desert", "sunrise", "sunset", "water-wave",
      "snow-capped-mountain", "evergreen-tree", "maple-leaf", "beach-with-umbrella", "hot-springs",
      "mount-fuji", "national-park", "sunflower", "milky-way",
    ],
  },
  {
    key: "travel-places", label: "旅行地点", title: "找相同 · 旅行地点",
    start: "castle", end: "tokyo-tower", startBg: [235, 235, 248], endBg: [225, 240, 248],
    ambient: ["sparkles", "sun"],
    pool: [
      "castle", "statue-of-liberty", "tokyo-tower", "japanese-castle", "ferry", "sailboat", "hot-springs",
      "circus-tent", "fountain", "roller-coaster", "mosque", "hindu-temple", "stadium", "tent", "camping",
    ],
  },
];
