import type { ThemedPool } from "../../framework/contract";

// The number-trail sheet's own topics. Row order matters: "random" picks a row by index.

export interface NumberTrailTopicRow extends ThemedPool {
  key: string;
  label: string;
}

export const numberTrailTopics: readonly NumberTrailTopicRow[] = [
  {
    key: "fruits", label: "水果", title: "按顺序连一连 · 水果",
    start: "apple", end: "watermelon", startBg: [255, 220, 220], endBg: [255, 235, 200],
    ambient: ["cherry-blossom", "sun"],
    pool: [
      "apple", "watermelon", "banana", "grapes", "strawberry", "peach", "pear", "cherries", "pineapple",
      "mango", "plum", "pomegranate", "lemon", "kiwi", "orange-fruit", "tangerine", "coconut",
    ],
  },
  {
    key: "vegetables", label: "蔬菜", title: "按顺序连一连 · 蔬菜",
    start: "carrot", end: "tomato", startBg: [255, 230, 210], endBg: [255, 220, 215],
    ambient: ["herb", "leafy-green"],
    pool: [
      "carrot", "tomato", "broccoli", "ear-of-corn", "leafy-green", "onion", "mushroom", "hot-pepper",
      "garlic", "eggplant", "cucumber", "cabbage", "potato", "pumpkin", "bell-pepper", "cauliflower",
      "celery",
    ],
  },
  {
    key: "wild-animals", label: "野生动物", title: "按顺序连一连 · 野生动物",
    start: "lion", end: "elephant", startBg: [255, 235, 200], endBg: [240, 230, 220],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    pool: [
      "lion", "elephant", "giraffe", "zebra", "tiger", "monkey", "kangaroo", "panda", "rhinoceros",
      "hippopotamus", "bear", "fox", "deer", "koala", "wolf", "squirrel", "hedgehog", "raccoon",
    ],
  },
  {
    key: "sea-creatures", label: "海洋生物", title: "按顺序连一连 · 海洋生物",
    start: "tropical-fish", end: "octopus", startBg: [215, 235, 250], endBg: [200, 230, 240],
    ambient: ["water-wave", "spiral-shell"],
    pool: [
      "tropical-fish", "octopus", "crab", "shrimp", "spouting-whale", "shark", "dolphin", "spiral-shell",
      "blowfish", "turtle", "jellyfish", "seahorse", "starfish", "clownfish", "goldfish", "seal", "koi",
    ],
  },
  {
    key: "vehicles", label: "交通工具", title: "按顺序连一连 · 交通工具",
    start: "automobile", end: "airplane", startBg: [220, 230, 250], endBg: [240, 240, 245],
    ambient: ["cloud", "sun"],
    pool: [
      "automobile", "airplane", "bus", "fire-engine", "police-car", "ambulance", "tractor", "ship",
      "sailboat", "locomotive", "taxi", "helicopter", "motorcycle", "bicycle", "train", "ferry",
    ],
  },
  {
    key: "food", label: "美食", title: "按顺序连一连 · 美食",
    start: "pizza", end: "hamburger", startBg: [255, 225, 215], endBg: [255, 235, 200],
    ambient: ["sparkles", "herb"],
    pool: [
      "pizza", "hamburger", "french-fries", "hot-dog", "cookie", "cupcake", "soft-ice-cream", "doughnut",
      "bread", "popcorn", "sushi", "sandwich", "noodles", "pancakes", "dumpling", "taco", "waffle",
    ],
  },
  {
    key: "festival", label: "节日庆典", title: "按顺序连一连 · 节日",
    start: "balloon", end: "wrapped-gift", startBg: [255, 220, 230], endBg: [255, 230, 210],
    ambient: ["sparkles", "party-popper"],
    pool: [
      "balloon", "wrapped-gift", "party-popper", "birthday-cake", "jack-o-lantern", "christmas-tree",
      "santa-claus", "fireworks", "confetti-ball", "ribbon",
    ],
  },
  {
    key: "space", label: "太空", title: "按顺序连一连 · 太空",
    start: "rocket", end: "ringed-planet", startBg: [220, 225, 250], endBg: [235, 220, 250],
    ambient: ["star", "sparkles"],
    pool: [
      "rocket", "ringed-planet", "star", "crescent-moon", "comet", "satellite", "flying-saucer", "alien",
      "telescope", "milky-way", "astronaut", "glowing-star", "shooting-star", "full-moon",
    ],
  },
  {
    key: "farm", label: "农场", title: "按顺序连一连 · 农场",
    start: "cow-face", end: "pig", startBg: [255, 235, 200], endBg: [255, 225, 210],
    ambient: ["herb", "sun"],
    pool: [
      "cow-face", "pig", "sheep", "horse-face", "chicken", "duck", "rabbit", "goat", "rooster",
      "front-facing-baby-chick", "cow", "horse", "donkey", "llama",
    ],
  },
  {
    key: "instruments", label: "乐器", title: "按顺序连一连 · 乐器",
    start: "guitar", end: "piano", startBg: [240, 225, 250], endBg: [255, 235, 215],
    ambient: ["musical-notes", "sparkles"],
    pool: [
      "guitar", "piano", "violin", "drum", "trumpet", "saxophone", "flute", "microphone", "accordion",
      "banjo", "harp", "xylophone", "tambourine", "ukulele",
    ],
  },
  {
    key: "clothes", label: "衣物", title: "按顺序连一连 · 衣物",
    start: "t-shirt", end: "running-shoe", startBg: [255, 230, 240], endBg: [240, 235, 250],
    ambient: ["sparkles", "ribbon"],
    pool: [
      "t-shirt", "jeans", "dress", "kimono", "coat", "scarf", "gloves", "socks", "running-shoe", "top-hat",
      "boots", "hat", "sunglasses", "crown", "ring",
    ],
  },
  {
    key: "school", label: "学习", title: "按顺序连一连 · 学习",
    start: "graduation-cap", end: "pencil", startBg: [255, 235, 200], endBg: [220, 230, 245],
    ambient: ["star", "sparkles"],
    pool: [
      "graduation-cap", "pencil", "backpack", "notebook", "book", "abacus", "crayon", "paintbrush",
      "straight-ruler", "school", "scissors", "ruler", "globe",
    ],
  },
  {
    key: "sports", label: "运动", title: "按顺序连一连 · 运动",
    start: "soccer-ball", end: "trophy", startBg: [255, 235, 200], endBg: [220, 240, 215],
    ambient: ["sun", "sparkles"],
    pool: [
      "soccer-ball", "basketball", "tennis", "volleyball", "baseball", "badminton", "american-football",
      "ice-skate", "skis", "trophy", "bowling", "skateboard",
    ],
  },
  {
    key: "weather", label: "天气", title: "按顺序连一连 · 天气",
    start: "sun", end: "rainbow", startBg: [255, 235, 180], endBg: [220, 235, 250],
    ambient: ["cloud", "umbrella"],
    pool: [
      "sun", "rainbow", "cloud", "cloud-with-rain", "cloud-with-snow", "snowflake", "tornado",
      "umbrella-with-rain-drops", "fog", "sun-behind-cloud", "droplet",
    ],
  },
  {
    key: "insects", label: "昆虫", title: "按顺序连一连 · 昆虫",
    start: "butterfly", end: "ladybug", startBg: [230, 245, 220], endBg: [255, 235, 215],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    pool: [
      "butterfly", "ladybug", "bee", "dragonfly", "ant", "snail", "caterpillar", "beetle", "grasshopper",
      "spider",
    ],
  },
  {
    key: "birds", label: "鸟类", title: "按顺序连一连 · 鸟类",
    start: "parrot", end: "owl", startBg: [220, 240, 245], endBg: [240, 235, 250],
    ambient: ["feather", "leaf-fluttering-in-wind"],
    pool: [
      "parrot", "owl", "penguin", "flamingo", "peacock", "duck", "swan", "eagle", "dove", "toucan",
    ],
  },
  {
    key: "toys", label: "玩具", title: "按顺序连一连 · 玩具",
    start: "teddy-bear", end: "kite", startBg: [255, 230, 240], endBg: [240, 235, 250],
    ambient: ["sparkles", "star"],
    pool: [
      "teddy-bear", "kite", "yo-yo", "puzzle", "dice", "toy-car", "balloon", "joker", "game-die",
      "nesting-dolls",
    ],
  },
  {
    key: "plants", label: "花草", title: "按顺序连一连 · 花草",
    start: "sunflower", end: "tulip", startBg: [255, 240, 210], endBg: [235, 245, 220],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    pool: [
      "sunflower", "tulip", "rose", "cherry-blossom", "hibiscus", "lotus", "four-leaf-clover", "cactus",
      "potted-plant", "seedling",
    ],
  },
  {
    key: "home", label: "家居", title: "按顺序连一连 · 家居",
    start: "bed", end: "chair", startBg: [245, 235, 225], endBg: [235, 235, 245],
    ambient: ["sparkles", "light-bulb"],
    pool: [
      "bed", "chair", "alarm-clock", "light-bulb", "mirror", "television", "teapot", "door", "key", "broom",
    ],
  },
  {
    key: "drinks", label: "饮料", title: "按顺序连一连 · 饮料",
    start: "bubble-tea", end: "cup-with-straw", startBg: [255, 235, 220], endBg: [240, 245, 235],
    ambient: ["sparkles", "star"],
    pool: [
      "bubble-tea", "cup-with-straw", "juice", "glass-of-milk", "cola", "hot-beverage",
      "teacup-without-handle", "soda-can", "water-bottle", "tropical-drink",
    ],
  },
];
