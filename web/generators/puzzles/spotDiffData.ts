import type { ThemedPool } from "../../framework/contract";

export interface SpotDiffTheme extends ThemedPool {
  /** Look-alikes a CHANGE turns a picture into; they need not be in the pool. */
  alternates: Readonly<Record<string, readonly string[]>>;
}

export const spotDiffThemes: readonly SpotDiffTheme[] = [
  {
    title: "海底找不同", start: "tropical-fish", end: "crab", startBg: [210, 235, 250], endBg: [200, 225, 245], ambient: ["seaweed", "conch"],
    pool: ["clownfish", "angelfish", "crab", "octopus", "jellyfish", "starfish", "seahorse", "turtle", "dolphin", "shark", "whale", "pufferfish", "shrimp", "lobster", "stingray", "seaweed", "clam", "sea-urchin"],
    alternates: { clownfish: ["angelfish", "goldfish"], crab: ["hermit-crab", "lobster"], shrimp: ["lobster"], dolphin: ["orca", "shark"], starfish: ["sea-urchin"], clam: ["scallop", "mussel"] },
  },
  {
    title: "森林找不同", start: "deer", end: "deciduous-tree", startBg: [220, 240, 215], endBg: [240, 225, 200], ambient: ["leaf-fluttering-in-wind", "chestnut"],
    pool: ["evergreen-tree", "deciduous-tree", "herb", "fallen-leaf", "deer", "fox", "rabbit", "chipmunk", "mushroom", "owl", "honeybee", "bear", "squirrel", "butterfly", "hedgehog", "frog", "maple-leaf", "seedling", "ladybug", "bird"],
    alternates: {
      "evergreen-tree": ["deciduous-tree", "seedling"],
      "deciduous-tree": ["evergreen-tree"],
      fox: ["rabbit", "squirrel"],
      deer: ["rabbit", "hedgehog"],
      rabbit: ["squirrel", "chipmunk"],
      owl: ["bird"],
      honeybee: ["butterfly", "ladybug"],
      butterfly: ["ladybug", "honeybee"],
      bear: ["fox", "hedgehog"],
      mushroom: ["herb"],
    },
  },
  {
    title: "农场找不同", start: "cow-face", end: "sheaf-of-rice", startBg: [245, 235, 200], endBg: [235, 225, 190], ambient: ["corn", "tractor-farm"],
    pool: ["cow", "pig", "sheep", "horse", "chicken", "duck", "goat", "rabbit", "rooster", "hen", "duckling", "piglet", "lamb", "calf", "dog", "cat", "corn", "pumpkin", "tractor-farm"],
    alternates: { cow: ["bull", "calf"], pig: ["piglet"], sheep: ["lamb", "goat"], chicken: ["hen", "rooster"], duck: ["duckling", "gosling"], horse: ["pony", "foal"] },
  },
  {
    title: "海滩找不同", start: "palm-tree", end: "spiral-shell", startBg: [250, 238, 205], endBg: [215, 235, 245], ambient: ["sun", "seagull"],
    pool: ["crab", "starfish", "conch", "clam", "seagull", "turtle", "coconut-fruit", "coconut-drink", "sun", "cloud", "pelican", "hermit-crab", "scallop", "watermelon", "ice-cream"],
    alternates: { crab: ["hermit-crab"], conch: ["scallop", "clam"], seagull: ["pelican"], "coconut-drink": ["lemonade", "iced-tea"], "ice-cream": ["milkshake"] },
  },
  {
    title: "花园找不同", start: "cherry-blossom", end: "butterfly", startBg: [250, 225, 235], endBg: [225, 245, 220], ambient: ["flower", "rose"],
    pool: ["flower", "rose", "butterfly", "bee", "ladybug", "snail", "caterpillar", "dragonfly", "worm", "ant", "grasshopper", "tree", "sun", "robin", "moth", "spider"],
    alternates: { flower: ["rose"], rose: ["flower"], butterfly: ["moth", "dragonfly"], bee: ["wasp", "ladybug"], caterpillar: ["worm", "silkworm"], grasshopper: ["cricket", "locust"] },
  },
  {
    title: "太空找不同", start: "rocket", end: "ringed-planet", startBg: [215, 215, 240], endBg: [200, 205, 235], ambient: ["star", "moon"],
    pool: ["earth-planet", "jupiter", "mars", "mercury-planet", "neptune-planet", "saturn-with-rings", "space-station", "spaceship", "asteroid", "moon", "star", "sun"],
    alternates: { mars: ["mercury-planet", "earth-planet"], jupiter: ["saturn-with-rings"], "neptune-planet": ["earth-planet"], spaceship: ["space-station"], star: ["sun"], moon: ["asteroid"] },
  },
  {
    title: "雪国找不同", start: "snowflake", end: "snowman", startBg: [225, 238, 250], endBg: [235, 240, 250], ambient: ["snowflake", "cloud"],
    pool: ["snowflake", "polar-bear", "walrus", "husky", "samoyed", "scarf", "gloves", "boots", "coat", "hat", "hot-chocolate", "snowplow", "mountain", "cloud"],
    alternates: { "polar-bear": ["bear", "walrus"], husky: ["samoyed", "wolf"], scarf: ["gloves"], boots: ["shoes"], coat: ["knit-sweater"], hat: ["cap"] },
  },
  {
    title: "厨房找不同", start: "apple", end: "egg", startBg: [250, 235, 215], endBg: [245, 240, 220], ambient: ["bowl-of-soup", "dinner-fork"],
    pool: ["apple", "banana", "bread", "cheese", "carrot", "tomato", "potato", "onion", "broccoli", "noodles", "baozi", "bowl-of-soup", "dinner-fork", "refrigerator", "cake", "cookies", "pear", "grapes", "strawberry", "mushroom"],
    alternates: { apple: ["pear", "peach"], banana: ["mango"], carrot: ["white-radish", "sweet-potato"], tomato: ["persimmon", "cherry-radish"], baozi: ["mantou", "steamed-bun"], broccoli: ["cauliflower"], strawberry: ["raspberry", "cherries"] },
  },
  {
    title: "玩具房找不同", start: "teddy-bear", end: "balloon", startBg: [245, 225, 240], endBg: [225, 235, 250], ambient: ["building-blocks", "pinwheel"],
    pool: ["teddy-bear", "building-blocks", "kite", "pinwheel", "puzzle", "rocking-horse", "rubber-duck", "soccer-ball", "spinning-top", "toy-car", "toy-drum", "toy-robot", "toy-train", "yo-yo", "dice", "jack-in-the-box", "basketball"],
    alternates: { "toy-car": ["toy-train"], "toy-train": ["toy-car"], "soccer-ball": ["basketball", "tennis"], "spinning-top": ["yo-yo"], "toy-drum": ["drum"], "rubber-duck": ["duckling"] },
  },
  {
    title: "城市找不同", start: "automobile", end: "office-building", startBg: [225, 230, 240], endBg: [235, 235, 225], ambient: ["cloud", "sun"],
    pool: ["school-bus", "garbage-truck", "street-sweeper", "tow-truck", "container-truck", "crane-truck", "tower-crane", "postman", "waiter", "baker", "sparrow", "crow", "tree", "cloud"],
    alternates: { "school-bus": ["container-truck"], "garbage-truck": ["street-sweeper", "tow-truck"], sparrow: ["crow", "magpie"], baker: ["waiter"] },
  },
  {
    title: "校园找不同", start: "school", end: "graduation-cap", startBg: [230, 240, 250], endBg: [245, 240, 220], ambient: ["book", "pencil"],
    pool: ["abacus", "backpack", "book", "crayon", "globe", "notebook", "paintbrush", "paperclip", "pen", "pencil", "ruler", "scissors", "rubber-eraser", "desk", "bookshelf"],
    alternates: { pencil: ["pen", "crayon"], pen: ["pencil"], book: ["notebook"], notebook: ["book"], crayon: ["paintbrush", "pencil"], ruler: ["paperclip"] },
  },
  {
    title: "节日庆典找不同", start: "balloon", end: "wrapped-gift", startBg: [250, 230, 220], endBg: [240, 230, 250], ambient: ["star", "heart"],
    pool: ["balloon", "cake", "star", "heart", "ice-cream", "cookies", "chocolate", "lemonade", "milkshake", "teddy-bear", "pinwheel", "kite", "butterfly-bow", "strawberry-milk"],
    alternates: { star: ["heart"], heart: ["star"], cake: ["egg-tart", "cookies"], lemonade: ["orange-juice", "iced-tea"], milkshake: ["strawberry-milk"] },
  },
  {
    title: "运动场找不同", start: "soccer-ball", end: "trophy", startBg: [220, 242, 220], endBg: [245, 240, 210], ambient: ["soccer-ball", "basketball"],
    pool: ["soccer-ball", "basketball", "tennis", "jump-rope", "kids-bike-helmet", "water-bottle", "t-shirt", "shoes", "cap", "socks", "sun", "cloud"],
    alternates: { "soccer-ball": ["basketball", "tennis"], basketball: ["soccer-ball"], cap: ["hat"], shoes: ["boots"], "t-shirt": ["knit-sweater"] },
  },
  {
    title: "市场找不同", start: "shopping-cart", end: "tomato", startBg: [245, 235, 220], endBg: [240, 245, 220], ambient: ["carrot", "apple"],
    pool: ["tomato", "carrot", "cabbage", "corn", "eggplant", "cucumber", "potato", "pumpkin", "apple", "banana", "orange-fruit", "watermelon", "grapes", "pineapple", "lemon", "peach", "bell-pepper", "onion", "garlic", "mushroom", "strawberry", "pear"],
    alternates: { tomato: ["persimmon", "cherry-radish"], cabbage: ["napa-cabbage", "lettuce"], "orange-fruit": ["tangerine", "kumquat"], lemon: ["starfruit"], cucumber: ["zucchini", "loofah"], "bell-pepper": ["hot-pepper"] },
  },
  {
    title: "春节庆典找不同", start: "lantern-string", end: "red-envelope", startBg: [255, 230, 220], endBg: [255, 240, 210], ambient: ["firecracker-string", "chinese-knot"],
    pool: ["lantern-string", "chinese-knot", "firecracker-string", "dragon-dance", "spring-couplet", "paper-cut-art", "red-pocket-stack", "tangyuan", "niangao", "nian-beast", "zodiac-dragon", "tangerine", "baozi", "zongzi"],
    alternates: { tangyuan: ["sesame-ball"], baozi: ["mantou", "shaomai"], "chinese-knot": ["fragrance-pouch"], tangerine: ["kumquat", "orange-fruit"] },
  },
  {
    title: "生肖派对找不同", start: "zodiac-dragon", end: "zodiac-rabbit", startBg: [255, 240, 220], endBg: [255, 230, 230], ambient: ["red-envelope", "sparkles"],
    pool: ["zodiac-rat", "zodiac-ox", "zodiac-tiger", "zodiac-rabbit", "zodiac-dragon", "zodiac-snake", "zodiac-horse", "zodiac-goat", "zodiac-monkey", "zodiac-rooster", "zodiac-dog", "zodiac-pig"],
    alternates: { "zodiac-rat": ["zodiac-ox"], "zodiac-tiger": ["zodiac-dog"], "zodiac-horse": ["zodiac-goat"] },
  },
  {
    title: "丛林探险找不同", start: "lion", end: "elephant", startBg: [225, 240, 210], endBg: [240, 235, 205], ambient: ["bamboo", "banana"],
    pool: ["lion", "tiger", "elephant", "giraffe", "zebra", "monkey", "gorilla", "snake", "toucan", "chameleon", "hippopotamus", "rhinoceros", "cheetah", "panda", "red-panda", "capybara", "bamboo", "banana"],
    alternates: { lion: ["tiger", "cheetah"], tiger: ["cheetah", "lion"], monkey: ["gorilla"], panda: ["red-panda"], hippopotamus: ["rhinoceros"], chameleon: ["gecko"] },
  },
  {
    title: "天空气象找不同", start: "rainbow", end: "sun", startBg: [215, 235, 250], endBg: [235, 240, 250], ambient: ["cloud", "rainbow"],
    pool: ["sun", "cloud", "rainbow", "moon", "star", "snowflake", "kite", "umbrella", "tornado", "hummingbird", "crane-bird", "seagull", "pinwheel", "mountain"],
    alternates: { sun: ["moon", "star"], moon: ["sun"], cloud: ["snowflake"], kite: ["pinwheel"], seagull: ["crane-bird", "sparrow"] },
  },
  {
    title: "音乐会找不同", start: "guitar", end: "piano", startBg: [240, 228, 245], endBg: [230, 235, 250], ambient: ["microphone", "headphone"],
    pool: ["guitar", "piano", "violin", "cello", "drum", "trumpet", "saxophone", "harp", "accordion", "xylophone", "tambourine", "microphone", "ukulele", "flute", "harmonica", "tuba", "erhu", "pipa", "guzheng"],
    alternates: { guitar: ["ukulele", "mandolin"], violin: ["cello"], cello: ["violin"], trumpet: ["trombone", "french-horn"], saxophone: ["clarinet"], pipa: ["erhu"], xylophone: ["marimba"] },
  },
  {
    title: "交通工程找不同", start: "excavator", end: "dump-truck", startBg: [250, 240, 205], endBg: [240, 230, 210], ambient: ["tower-crane", "road-roller"],
    pool: ["excavator", "dump-truck", "bulldozer", "cement-mixer", "crane-truck", "forklift", "paver", "road-roller", "tower-crane", "flatbed-truck", "tank-truck", "tow-truck", "container-truck", "snowplow"],
    alternates: { excavator: ["bulldozer"], bulldozer: ["excavator", "paver"], "dump-truck": ["flatbed-truck", "container-truck"], "cement-mixer": ["tank-truck"], "crane-truck": ["tower-crane", "forklift"] },
  },
];
