import type { PageTheme, ThemedPool } from "../../framework/contract";
import { countTopicRows } from "../../framework/countTopicsData";

// The peekaboo and who-hid-it sheets' own topics. Row order matters: "random" picks a row by index.

export interface PeekabooTopicRow extends ThemedPool {
  key: string;
  label: string;
}

export const peekabooTopics: readonly PeekabooTopicRow[] = [
  {
    key: "dogs", label: "犬类伙伴", title: "谁藏起来啦·犬类伙伴",
    start: "husky", end: "corgi", startBg: [255, 235, 210], endBg: [255, 228, 200],
    ambient: ["paw-prints", "leaf-fluttering-in-wind"],
    pool: [
      "corgi", "dalmatian", "golden-retriever", "poodle", "pug", "samoyed", "husky", "shiba-inu", "guide-dog",
      "wolf", "fox",
    ],
  },
  {
    key: "small-pets", label: "家养萌宠", title: "谁藏起来啦·家养萌宠",
    start: "paw-prints", end: "dog-face", startBg: [255, 228, 240], endBg: [240, 228, 255],
    ambient: ["sparkles", "herb"],
    pool: [
      "cat-face", "black-cat", "rabbit", "hamster", "mouse", "hedgehog", "chipmunk", "squirrel",
    ],
  },
  {
    key: "farm", label: "农场动物", title: "谁藏起来啦·农场动物",
    start: "cow-face", end: "sheep", startBg: [255, 245, 215], endBg: [230, 245, 215],
    ambient: ["sun", "seedling"],
    pool: [
      "cow-face", "pig", "sheep", "goat", "horse-face", "chicken", "duck", "rooster", "goose", "turkey",
      "donkey", "ox", "ram", "llama",
    ],
  },
  {
    key: "savanna", label: "非洲草原", title: "谁藏起来啦·非洲草原",
    start: "lion", end: "giraffe", startBg: [255, 230, 185], endBg: [255, 240, 200],
    ambient: ["sun", "leaf-fluttering-in-wind"],
    pool: [
      "lion", "elephant", "giraffe", "zebra", "rhinoceros", "hippopotamus", "gorilla", "cheetah", "leopard",
      "camel", "two-hump-camel", "meerkat", "crocodile",
    ],
  },
  {
    key: "forest", label: "森林野生", title: "谁藏起来啦·森林野生",
    start: "panda", end: "bear", startBg: [220, 240, 215], endBg: [235, 225, 200],
    ambient: ["leaf-fluttering-in-wind", "herb"],
    pool: [
      "bear", "panda", "red-panda", "koala", "kangaroo", "tiger", "deer", "raccoon", "sloth", "moose",
      "bison", "boar", "badger", "skunk", "orangutan", "polar-bear",
    ],
  },
  {
    key: "sea-creatures", label: "海洋生物", title: "谁藏起来啦·海洋生物",
    start: "dolphin", end: "octopus", startBg: [215, 235, 250], endBg: [200, 228, 242],
    ambient: ["water-wave", "spiral-shell"],
    pool: [
      "dolphin", "whale", "shark", "octopus", "penguin", "turtle", "seal", "otter", "blowfish", "crab",
      "shrimp", "lobster", "jellyfish", "tropical-fish", "spiral-shell", "seahorse", "starfish", "clownfish",
      "goldfish", "narwhal", "manatee", "orca", "squid", "swordfish", "stingray", "angelfish", "eel", "koi",
      "pufferfish",
    ],
  },
  {
    key: "birds", label: "鸟类", title: "谁藏起来啦·鸟类",
    start: "parrot", end: "swan", startBg: [215, 238, 248], endBg: [230, 245, 250],
    ambient: ["feather", "leaf-fluttering-in-wind"],
    pool: [
      "swan", "flamingo", "owl", "peacock", "parrot", "toucan", "eagle", "dove", "crane-bird", "woodpecker",
      "phoenix-bird", "hummingbird", "blackbird", "sparrow", "dodo",
    ],
  },
  {
    key: "insects", label: "小虫虫", title: "谁藏起来啦·小虫虫",
    start: "butterfly", end: "ladybug", startBg: [228, 248, 220], endBg: [255, 248, 215],
    ambient: ["leaf-fluttering-in-wind", "herb"],
    pool: [
      "ant", "bee", "beetle", "caterpillar", "centipede", "cicada", "dragonfly", "firefly", "grasshopper",
      "ladybug", "mantis", "moth", "rhino-beetle", "scorpion", "snail", "spider", "stag-beetle", "worm",
      "glowworm", "silkworm", "stick-insect", "wasp", "locust", "mosquito", "cricket", "dung-beetle",
    ],
  },
  {
    key: "chinese-zodiac", label: "十二生肖", title: "谁藏起来啦·十二生肖",
    start: "zodiac-tiger", end: "zodiac-rabbit", startBg: [255, 238, 215], endBg: [255, 228, 228],
    ambient: ["red-envelope", "sparkles"],
    pool: [
      "zodiac-rat", "zodiac-ox", "zodiac-tiger", "zodiac-rabbit", "zodiac-dragon", "zodiac-snake",
      "zodiac-horse", "zodiac-goat", "zodiac-monkey", "zodiac-rooster", "zodiac-dog", "zodiac-pig",
    ],
  },
  {
    key: "prehistoric", label: "史前神话", title: "谁藏起来啦·史前神话",
    start: "t-rex", end: "unicorn", startBg: [235, 218, 248], endBg: [215, 228, 248],
    ambient: ["sparkles", "comet"],
    pool: [
      "t-rex", "sauropod", "mammoth", "unicorn", "dragon", "nian-beast", "bat", "frog", "snake", "chameleon",
      "lizard",
    ],
  },
];

/** The animals that hold the items, in this order. */
export const whoHidItHolders: readonly string[] = [
  "dog-face", "cat-face", "rabbit", "hamster", "mouse", "fox", "panda", "monkey", "bear",
  "tiger", "lion", "raccoon", "koala", "hedgehog", "squirrel", "chipmunk", "sloth", "corgi",
  "shiba-inu", "penguin", "red-panda", "otter", "deer", "capybara", "golden-retriever",
];

export interface WhoHidItTopicRow extends PageTheme {
  key: string;
  label: string;
  targetPool: readonly string[];
}

const countPool = (key: string) => countTopicRows.find((t) => t.key === key)!.pool;

export const whoHidItTopics: readonly WhoHidItTopicRow[] = [
  {
    key: "food", label: "美食", title: "谁藏起来了·美食",
    start: "pizza", end: "ice-cream", startBg: [255, 230, 215], endBg: [255, 235, 210],
    ambient: ["sparkles", "herb"],
    targetPool: countPool("food"),
  },
  {
    key: "toys", label: "小玩具", title: "谁藏起来了·玩具",
    start: "teddy-bear", end: "balloon", startBg: [255, 225, 235], endBg: [255, 235, 215],
    ambient: ["sparkles", "party-popper"],
    targetPool: [
      "teddy-bear", "balloon", "kite", "yo-yo", "toy-car", "puzzle", "dice", "crayon", "lollipop",
      "magic-wand", "bubbles", "trumpet", "basketball", "soccer-ball", "tennis", "carousel-horse",
      "chess-pawn", "japanese-dolls", "nesting-dolls", "joystick", "video-game", "game-die",
    ],
  },
  {
    key: "vehicles", label: "小车车", title: "谁藏起来了·小车车",
    start: "automobile", end: "fire-engine", startBg: [220, 230, 250], endBg: [240, 240, 245],
    ambient: ["sparkles", "sun"],
    targetPool: [
      "automobile", "fire-engine", "ambulance", "bus", "tractor", "airplane", "sailboat", "bicycle",
      "motorcycle", "rocket", "helicopter", "ship", "taxi", "police-car", "train", "high-speed-train",
      "excavator", "dump-truck", "crane-truck", "kick-scooter", "skateboard", "ferry",
    ],
  },
  {
    key: "festivals", label: "节日", title: "谁藏起来了·节日",
    start: "birthday-cake", end: "wrapped-gift", startBg: [255, 225, 230], endBg: [255, 235, 215],
    ambient: ["party-popper", "sparkles"],
    targetPool: [
      "christmas-tree", "jack-o-lantern", "wrapped-gift", "birthday-cake", "lantern-string", "red-envelope",
      "moon-cake", "dragon-boat", "firecracker", "fireworks", "party-popper", "tanabata-tree",
    ],
  },
  {
    key: "chinese-zodiac", label: "生肖", title: "谁藏起来了·生肖",
    start: "zodiac-tiger", end: "zodiac-rabbit", startBg: [255, 240, 220], endBg: [255, 230, 230],
    ambient: ["red-envelope", "sparkles"],
    targetPool: [
      "zodiac-rat", "zodiac-ox", "zodiac-tiger", "zodiac-rabbit", "zodiac-dragon", "zodiac-snake",
      "zodiac-horse", "zodiac-goat", "zodiac-monkey", "zodiac-rooster", "zodiac-dog", "zodiac-pig",
    ],
  },
  {
    key: "instruments", label: "乐器", title: "谁藏起来了·乐器",
    start: "guitar", end: "piano", startBg: [235, 225, 250], endBg: [220, 230, 250],
    ambient: ["musical-note", "sparkles"],
    targetPool: countPool("instruments"),
  },
  {
    key: "sea-creatures", label: "海洋生物", title: "谁藏起来了·海洋生物",
    start: "tropical-fish", end: "octopus", startBg: [215, 235, 250], endBg: [200, 230, 240],
    ambient: ["water-wave", "spiral-shell"],
    targetPool: [
      "tropical-fish", "blowfish", "fish", "shark", "octopus", "shrimp", "crab", "dolphin", "seahorse",
      "jellyfish", "turtle", "lobster", "spiral-shell", "spouting-whale", "clownfish", "goldfish", "koi",
      "starfish", "conch", "clam", "narwhal", "orca", "penguin",
    ],
  },
  {
    key: "flowers", label: "花朵", title: "谁藏起来了·花朵",
    start: "tulip", end: "cherry-blossom", startBg: [255, 225, 235], endBg: [255, 235, 240],
    ambient: ["leaf-fluttering-in-wind", "sparkles"],
    targetPool: [
      "tulip", "rose", "cherry-blossom", "sunflower", "lotus", "hibiscus", "blossom", "bouquet",
      "four-leaf-clover", "herb", "seedling", "flower", "white-flower", "hyacinth", "cactus", "mushroom",
      "maple-leaf", "fallen-leaf", "potted-plant", "shamrock",
    ],
  },
  {
    key: "wild-animals", label: "野生动物", title: "谁藏起来了·野生动物",
    start: "lion", end: "elephant", startBg: [255, 235, 200], endBg: [255, 240, 215],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    targetPool: [
      "lion", "elephant", "giraffe", "zebra", "tiger", "rhinoceros", "hippopotamus", "kangaroo", "panda",
      "bear", "wolf", "camel", "gorilla", "cheetah", "fox", "monkey", "koala", "deer", "raccoon", "sloth",
      "hedgehog", "red-panda", "leopard", "crocodile",
    ],
  },
  {
    key: "fruits", label: "水果", title: "谁藏起来了·水果",
    start: "strawberry", end: "watermelon", startBg: [255, 225, 220], endBg: [255, 235, 215],
    ambient: ["sparkles", "leaf-fluttering-in-wind"],
    targetPool: [
      "apple", "banana", "strawberry", "watermelon", "grapes", "orange-fruit", "pear", "peach", "pineapple",
      "cherries", "lemon", "kiwi", "mango", "blueberries", "coconut", "pomegranate",
    ],
  },
  {
    key: "vegetables", label: "蔬菜", title: "谁藏起来了·蔬菜",
    start: "carrot", end: "corn", startBg: [230, 245, 215], endBg: [240, 245, 220],
    ambient: ["leaf-fluttering-in-wind", "sparkles"],
    targetPool: [
      "carrot", "tomato", "corn", "broccoli", "eggplant", "cucumber", "potato", "onion", "pumpkin-veg",
      "mushroom", "bell-pepper", "cabbage", "garlic", "pea-pod", "sweet-potato",
    ],
  },
  {
    key: "birds", label: "小鸟", title: "谁藏起来了·小鸟",
    start: "parrot", end: "peacock", startBg: [220, 240, 245], endBg: [235, 240, 250],
    ambient: ["leaf-fluttering-in-wind", "sparkles"],
    targetPool: [
      "owl", "parrot", "peacock", "penguin", "swan", "duck", "flamingo", "dove", "chick", "toucan", "sparrow",
      "hummingbird", "crane-bird", "woodpecker",
    ],
  },
];
