import type { ThemedPool } from "./contract";

// The shared picture catalogue of the counting, comparing and attention sheets.
// Row order matters: "random" picks a row by index, and pool order matters because
// sheets shuffle the pools with seeded streams.

export interface CountTopicRow extends ThemedPool {
  key: string;
  label: string;
}

export const countTopicRows: readonly CountTopicRow[] = [
  {
    key: "fruits", label: "水果", title: "数一数 · 水果",
    start: "apple", end: "watermelon",
    startBg: [255, 220, 220], endBg: [255, 235, 200],
    ambient: ["cherry-blossom", "sun"],
    // 45 keys
    pool: [
      "apple", "apricot", "banana", "blackberry-fruit", "blueberries", "cantaloupe", "cherries",
      "coconut-fruit", "cranberry", "custard-apple", "dragon-fruit", "durian", "fig", "grapes", "guava",
      "hawthorn", "honeydew", "jackfruit", "jujube", "kiwi", "kumquat", "lemon", "longan", "loquat", "mango",
      "mangosteen", "mulberry", "orange-fruit", "papaya", "passion-fruit", "peach", "pear", "persimmon",
      "pineapple", "plum", "pomegranate", "pomelo", "rambutan", "raspberry", "starfruit", "strawberry",
      "sugarcane", "tangerine", "watermelon", "waxberry",
    ],
  },
  {
    key: "vegetables", label: "蔬菜", title: "数一数 · 蔬菜",
    start: "carrot", end: "tomato",
    startBg: [255, 230, 210], endBg: [255, 220, 215],
    ambient: ["herb", "leafy-green"],
    // 46 keys
    pool: [
      "asparagus", "avocado", "bamboo-shoot", "beetroot", "bell-pepper", "bitter-melon", "bok-choy",
      "broccoli", "cabbage", "carrot", "cauliflower", "celery", "cherry-radish", "corn", "cucumber",
      "edamame", "eggplant", "fennel", "garlic", "green-bean", "hot-pepper", "kale", "leafy-green", "leek",
      "lettuce", "loofah", "lotus-root", "mushroom", "napa-cabbage", "okra", "onion", "potato",
      "pumpkin-veg", "scallion", "snow-pea", "spinach", "sweet-potato", "taro", "tomato", "turnip",
      "water-chestnut", "water-spinach", "white-radish", "winter-melon", "yam", "zucchini",
    ],
  },
  {
    key: "wild-animals", label: "野生动物", title: "数一数 · 野生动物",
    start: "lion", end: "elephant",
    startBg: [255, 235, 200], endBg: [240, 230, 220],
    ambient: ["leaf-fluttering-in-wind", "sun"],
    // 62 keys
    pool: [
      "bear", "camel", "capybara", "chameleon", "cheetah", "corgi", "crane-bird", "dalmatian", "deer",
      "elephant", "fox", "gecko", "giraffe", "golden-retriever", "gorilla", "hippopotamus", "hummingbird",
      "husky", "kangaroo", "lion", "meerkat", "monkey", "panda", "platypus", "polar-bear", "pug",
      "red-panda", "rhinoceros", "samoyed", "shiba-inu", "snake", "sparrow", "squirrel", "tiger", "toucan",
      "walrus", "wolf", "woodpecker", "zebra", "alpaca", "bull", "calf", "cow", "dog", "goat", "horse",
      "lamb", "mouse", "pig", "rabbit", "sheep", "badger", "beaver", "bison", "boar", "leopard", "lizard",
      "moose", "orangutan", "skunk", "sloth", "water-buffalo",
    ],
  },
  {
    key: "sea-creatures", label: "海洋生物", title: "数一数 · 海洋生物",
    start: "tropical-fish", end: "octopus",
    startBg: [215, 235, 250], endBg: [200, 230, 240],
    ambient: ["water-wave", "spiral-shell"],
    // 38 keys
    pool: [
      "angelfish", "clam", "clownfish", "conch", "crab", "dolphin", "eel", "fish", "goldfish", "hermit-crab",
      "jellyfish", "koi", "lobster", "manatee", "mussel", "narwhal", "octopus", "orca", "pufferfish",
      "scallop", "sea-urchin", "seahorse", "seaweed", "shark", "shrimp", "starfish", "stingray", "swordfish",
      "turtle", "whale", "tropical-fish", "blowfish", "spiral-shell", "spouting-whale", "squid", "oyster",
      "fried-shrimp", "seal",
    ],
  },
  {
    key: "vehicles", label: "交通工具", title: "数一数 · 交通工具",
    start: "automobile", end: "airplane",
    startBg: [220, 230, 250], endBg: [240, 240, 245],
    ambient: ["cloud", "sun"],
    // 59 keys
    pool: [
      "automobile", "airplane", "bus", "fire-engine", "police-car", "ambulance", "articulated-lorry",
      "auto-rickshaw", "aerial-tramway", "bullet-train", "canoe", "delivery-truck", "ferry", "helicopter",
      "high-speed-train", "kick-scooter", "light-rail", "metro", "minibus", "monorail", "motor-boat",
      "motor-scooter", "motorcycle", "mountain-cableway", "mountain-railway", "oncoming-automobile",
      "oncoming-bus", "oncoming-police-car", "oncoming-taxi", "parachute", "passenger-ship", "pickup-truck",
      "racing-car", "railway-car", "roller-skate", "skateboard", "small-airplane", "speedboat",
      "sport-utility-vehicle", "suspension-railway", "train", "tram", "tram-car", "trolleybus", "taxi",
      "bicycle", "locomotive", "ship", "sailboat", "rocket", "tractor", "sled", "bulldozer", "cement-mixer",
      "dump-truck", "excavator", "school-bus", "tow-truck", "garbage-truck",
    ],
  },
  {
    key: "food", label: "美味食物", title: "数一数 · 美味食物",
    start: "pizza", end: "hamburger",
    startBg: [255, 225, 215], endBg: [255, 235, 200],
    ambient: ["sparkles", "herb"],
    // 75 keys
    pool: [
      "baozi", "braised-pork", "bread", "cake", "century-egg", "cheese", "chocolate", "congee", "cookies",
      "egg-tart", "french-fries", "fried-rice", "hamburger", "hot-dog", "hotpot", "ice-cream", "mantou",
      "niangao", "noodles", "pasta", "peking-duck", "pineapple-bun", "pizza", "rice-noodles", "sandwich",
      "scallion-pancake", "sesame-ball", "shaomai", "skewer", "soy-milk", "spring-roll", "sushi", "tofu",
      "wonton", "xiaolongbao", "bacon", "bagel", "baguette-bread", "beans", "brown-mushroom", "burrito",
      "butter", "canned-food", "croissant", "curry-rice", "custard", "cut-of-meat", "dango", "doughnut",
      "falafel", "fish-cake-with-swirl", "flatbread", "fondue", "fortune-cookie", "fried-shrimp",
      "green-salad", "lollipop", "moon-cake", "oden", "pancakes", "peanuts", "pie", "popcorn", "poultry-leg",
      "pretzel", "rice-ball", "rice-cracker", "roasted-sweet-potato", "shallow-pan-of-food", "shaved-ice",
      "stuffed-flatbread", "taco", "takeout-box", "tamale", "waffle",
    ],
  },
  {
    key: "instruments", label: "乐器", title: "数一数 · 乐器",
    start: "guitar", end: "violin",
    startBg: [240, 225, 250], endBg: [255, 235, 210],
    ambient: ["musical-notes", "sparkles"],
    // 36 keys
    pool: [
      "accordion", "cello", "clarinet", "dizi", "drum", "erhu", "french-horn", "guitar", "guqin",
      "harmonica", "harp", "headphone", "hulusi", "mandolin", "marimba", "microphone", "piano", "pipa",
      "recorder", "saxophone", "sheng", "suona", "tambourine", "trombone", "trumpet", "tuba", "ukulele",
      "violin", "xylophone", "yangqin", "banjo", "flute", "long-drum", "maracas", "postal-horn", "guzheng",
    ],
  },
  {
    key: "festival", label: "节日庆典", title: "数一数 · 节日庆典",
    start: "balloon", end: "wrapped-gift",
    startBg: [255, 220, 230], endBg: [255, 230, 210],
    ambient: ["sparkles", "party-popper"],
    // 36 keys
    pool: [
      "balloon", "wrapped-gift", "party-popper", "birthday-cake", "jack-o-lantern", "confetti-ball",
      "fireworks", "firecracker", "sparkler", "red-envelope", "pinata", "moon-viewing-ceremony", "ribbon",
      "chinese-knot", "dragon-boat", "dragon-dance", "lantern-string", "red-pocket-stack", "spring-couplet",
      "tangyuan", "zongzi", "paper-cut-art", "christmas-tree", "santa-claus", "carp-streamer",
      "tanabata-tree", "japanese-dolls", "moon-cake", "bottle-with-popping-cork", "clinking-glasses",
      "red-paper-lantern", "candle", "diya-lamp", "partying-face", "mrs-claus", "wedding",
    ],
  },
  {
    key: "school", label: "学习用品", title: "数一数 · 学习用品",
    start: "graduation-cap", end: "pencil",
    startBg: [255, 235, 200], endBg: [220, 230, 245],
    ambient: ["star", "sparkles"],
    // 30 keys
    pool: [
      "graduation-cap", "pencil", "backpack", "notebook", "book", "abacus", "crayon", "globe", "paintbrush",
      "pen", "ruler", "scissors", "books", "open-book", "straight-ruler", "triangular-ruler",
      "artist-palette", "fountain-pen", "notebook-with-decorative-cover", "telescope", "memo",
      "spiral-notepad", "clipboard", "microscope", "test-tube", "pushpin", "file-folder", "school",
      "alarm-clock", "hourglass-done",
    ],
  },
  {
    key: "sports", label: "运动器械", title: "数一数 · 运动器械",
    start: "soccer-ball", end: "trophy",
    startBg: [255, 235, 200], endBg: [220, 240, 215],
    ambient: ["sun", "sparkles"],
    // 42 keys
    pool: [
      "soccer-ball", "basketball", "tennis", "volleyball", "american-football", "badminton", "baseball",
      "bowling", "boxing-glove", "cricket-game", "curling-stone", "field-hockey", "flag-in-hole",
      "flying-disc", "ice-hockey", "ice-skate", "lacrosse", "martial-arts-uniform", "ping-pong",
      "pool-8-ball", "rugby-football", "running-shirt", "softball", "sports-medal", "1st-place-medal",
      "2nd-place-medal", "3rd-place-medal", "diving-mask", "fishing-pole", "chess-pawn", "person-biking",
      "person-swimming", "person-surfing", "person-golfing", "person-running", "skier", "snowboarder",
      "person-fencing", "trophy", "skis", "goal-net", "skateboard",
    ],
  },
  {
    key: "flowers", label: "花卉植物", title: "数一数 · 花卉植物",
    start: "rose", end: "sunflower",
    startBg: [255, 220, 235], endBg: [255, 245, 215],
    ambient: ["sparkles", "blossom"],
    // 28 keys
    pool: [
      "rose", "tulip", "cherry-blossom", "sunflower", "blossom", "hibiscus", "lotus", "seedling", "herb",
      "maple-leaf", "fallen-leaf", "deciduous-tree", "evergreen-tree", "palm-tree", "bouquet", "cactus",
      "four-leaf-clover", "hyacinth", "potted-plant", "rosette", "shamrock", "white-flower", "wilted-flower",
      "flower", "tree", "bamboo", "pine-decoration", "wormwood-leaf",
    ],
  },
  {
    key: "insects", label: "昆虫小虫", title: "数一数 · 昆虫小虫",
    start: "butterfly", end: "honeybee",
    startBg: [240, 255, 225], endBg: [255, 245, 210],
    ambient: ["blossom", "leaf-fluttering-in-wind"],
    // 33 keys
    pool: [
      "butterfly", "honeybee", "lady-beetle", "ant", "snail", "bee", "beetle", "caterpillar", "centipede",
      "cicada", "cricket", "dung-beetle", "firefly", "glowworm", "grasshopper", "ladybug", "locust",
      "mantis", "moth", "rhino-beetle", "silkworm", "spider", "stag-beetle", "stick-insect", "wasp",
      "water-strider", "worm", "bug", "cockroach", "fly", "mosquito", "scorpion", "dragonfly",
    ],
  },
  {
    key: "dinosaurs", label: "恐龙史前", title: "数一数 · 恐龙史前",
    start: "t-rex", end: "mammoth",
    startBg: [230, 245, 230], endBg: [245, 235, 220],
    ambient: ["leaf-fluttering-in-wind", "rock"],
    // 30 keys
    pool: [
      "t-rex", "mammoth", "dragon", "unicorn", "phoenix-bird", "ankylosaurus", "brachiosaurus",
      "parasaurolophus", "pterodactyl", "spinosaurus", "stegosaurus", "triceratops", "velociraptor",
      "dragon-face", "crocodile", "bone", "rock", "sauropod", "dodo", "egg", "volcano", "desert",
      "chameleon", "gecko", "snake", "turtle", "shark", "pick", "hammer-and-pick", "zodiac-dragon",
    ],
  },
  {
    key: "buildings", label: "建筑场所", title: "数一数 · 建筑场所",
    start: "house", end: "castle",
    startBg: [230, 235, 250], endBg: [245, 230, 220],
    ambient: ["cloud", "sun"],
    // 39 keys
    pool: [
      "house", "castle", "school", "hospital", "bank", "church", "circus-tent", "cityscape",
      "cityscape-at-dusk", "classical-building", "department-store", "derelict-house", "factory", "fountain",
      "hindu-temple", "hotel", "houses", "hut", "japanese-castle", "japanese-post-office", "mosque",
      "post-office", "shinto-shrine", "stadium", "station", "statue-of-liberty", "synagogue", "tent",
      "building-construction", "brick", "kaaba", "wedding", "house-with-garden", "office-building",
      "convenience-store", "tokyo-tower", "bridge-at-night", "ferris-wheel", "tower-crane",
    ],
  },
  {
    key: "clothing", label: "服装衣物", title: "数一数 · 服装衣物",
    start: "t-shirt", end: "dress",
    startBg: [255, 230, 245], endBg: [220, 235, 255],
    ambient: ["sparkles", "star"],
    // 39 keys
    pool: [
      "t-shirt", "dress", "jeans", "coat", "hat", "gloves", "boots", "cap", "scarf", "shoes", "socks",
      "ballet-shoes", "bikini", "briefs", "flat-shoe", "glasses", "goggles", "handbag", "high-heeled-shoe",
      "hiking-boot", "kimono", "lab-coat", "mans-shoe", "necktie", "one-piece-swimsuit", "purse", "sari",
      "shorts", "sunglasses", "thong-sandal", "womans-boot", "womans-clothes", "womans-hat", "top-hat",
      "running-shoe", "graduation-cap", "running-shirt", "crown", "person-in-tuxedo",
    ],
  },
  {
    key: "toys", label: "玩具", title: "数一数 · 玩具",
    start: "teddy-bear", end: "kite",
    startBg: [255, 225, 235], endBg: [255, 240, 215],
    ambient: ["balloon", "dice"],
    // 30 keys
    pool: [
      "teddy-bear", "kite", "balloon", "dice", "toy-car", "basketball", "building-blocks", "game",
      "jack-in-the-box", "pinwheel", "puzzle", "rocking-horse", "rubber-duck", "soccer-ball", "spinning-top",
      "tennis", "toy-drum", "toy-robot", "toy-train", "yo-yo", "game-die", "video-game", "magic-wand",
      "crystal-ball", "joystick", "nesting-dolls", "pinata", "kick-scooter", "carousel-horse", "boomerang",
    ],
  },
  {
    key: "space", label: "太空星球", title: "数一数 · 太空星球",
    start: "rocket", end: "ringed-planet",
    startBg: [225, 228, 250], endBg: [235, 230, 245],
    ambient: ["glowing-star", "comet"],
    // 30 keys
    pool: [
      "rocket", "ringed-planet", "astronaut", "comet", "milky-way", "satellite", "telescope",
      "flying-saucer", "crescent-moon", "new-moon", "glowing-star", "globe-showing-europe-africa",
      "asteroid", "earth-planet", "jupiter", "mars", "mercury-planet", "neptune-planet", "saturn-with-rings",
      "space-station", "spaceship", "shooting-star", "full-moon", "night-with-stars", "first-quarter-moon",
      "man-astronaut", "woman-astronaut", "alien", "alien-monster", "moon",
    ],
  },
  {
    key: "weather", label: "天气天象", title: "数一数 · 天气天象",
    start: "sun", end: "rainbow",
    startBg: [220, 235, 250], endBg: [245, 240, 225],
    ambient: ["cloud", "snowflake"],
    // 28 keys
    pool: [
      "sun", "rainbow", "cloud", "snowflake", "snowman", "umbrella", "cloud-with-rain", "cloud-with-snow",
      "fog", "high-voltage", "droplet", "sun-behind-small-cloud", "wind-face", "snowman-without-snow",
      "cloud-with-lightning", "cloud-with-lightning-and-rain", "cyclone", "foggy", "sun-behind-cloud",
      "sun-behind-large-cloud", "sun-behind-rain-cloud", "sunrise-over-mountains", "sunset", "thermometer",
      "tornado", "umbrella-with-rain-drops", "closed-umbrella", "night-with-stars",
    ],
  },
  {
    key: "drinks", label: "饮料", title: "数一数 · 饮料",
    start: "bubble-tea", end: "juice",
    startBg: [255, 230, 220], endBg: [255, 240, 210],
    ambient: ["teapot", "cola"],
    // 30 keys
    pool: [
      "bubble-tea", "juice", "cola", "teapot", "baby-bottle", "beverage-box", "mate", "tropical-drink",
      "tumbler-glass", "pouring-liquid", "shaved-ice", "jar", "coconut-drink", "fruit-smoothie",
      "hot-chocolate", "iced-tea", "lemonade", "milkshake", "orange-juice", "strawberry-milk",
      "watermelon-juice", "yogurt-cup", "hot-beverage", "glass-of-milk", "cup-with-straw",
      "teacup-without-handle", "soda-can", "soy-milk", "osmanthus-tea", "water-bottle",
    ],
  },
  {
    key: "birds", label: "鸟类", title: "数一数 · 鸟类",
    start: "parrot", end: "swan",
    startBg: [225, 240, 245], endBg: [245, 238, 220],
    ambient: ["feather", "leaf-fluttering-in-wind"],
    // 31 keys
    pool: [
      "sparrow", "owl", "parrot", "penguin", "swan", "crane-bird", "hummingbird", "toucan", "woodpecker",
      "dove", "flamingo", "peacock", "eagle", "bird", "blackbird", "goose", "turkey", "dodo", "chicken",
      "duck", "rooster", "blue-jay", "canary", "cardinal-bird", "crow", "finch", "kingfisher", "magpie",
      "pelican", "robin", "seagull",
    ],
  },
  {
    key: "jobs", label: "各行各业", title: "数一数 · 各行各业",
    start: "health-worker", end: "firefighter",
    startBg: [225, 235, 250], endBg: [245, 238, 225],
    ambient: ["briefcase", "sparkles"],
    // 30 keys
    pool: [
      "artist", "astronaut", "construction-worker", "cook", "detective", "factory-worker", "farmer",
      "firefighter", "guard", "health-worker", "judge", "mechanic", "office-worker", "pilot",
      "police-officer", "scientist", "singer", "student", "teacher", "technologist", "baker", "barber",
      "carpenter", "dentist", "photographer", "plumber", "postman", "sailor", "veterinarian", "waiter",
    ],
  },
  {
    key: "emotions", label: "表情情绪", title: "数一数 · 表情情绪",
    start: "beaming-face-with-smiling-eyes", end: "face-with-tears-of-joy",
    startBg: [255, 235, 240], endBg: [255, 245, 220],
    ambient: ["two-hearts", "sparkles"],
    // 30 keys
    pool: [
      "angry-face", "anxious-face-with-sweat", "astonished-face", "beaming-face-with-smiling-eyes",
      "confused-face", "crying-face", "disappointed-face", "face-blowing-a-kiss", "face-savoring-food",
      "face-screaming-in-fear", "face-with-tears-of-joy", "fearful-face", "flushed-face",
      "grinning-face-with-big-eyes", "grinning-squinting-face", "hugging-face", "kissing-face", "nerd-face",
      "partying-face", "pensive-face", "pouting-face", "relieved-face", "sleeping-face", "sleepy-face",
      "slightly-smiling-face", "smiling-face-with-heart-eyes", "smiling-face-with-sunglasses", "star-struck",
      "thinking-face", "winking-face",
    ],
  },
  {
    key: "body", label: "身体部位", title: "数一数 · 身体部位",
    start: "eye", end: "raised-hand",
    startBg: [255, 230, 222], endBg: [255, 224, 230],
    ambient: ["sparkles", "star"],
    // 17 keys
    pool: [
      "anatomical-heart", "bone", "brain", "ear", "eye", "eyes", "flexed-biceps", "foot", "footprints",
      "hand-with-fingers-splayed", "leg", "lungs", "mouth", "nose", "raised-hand", "tongue", "tooth",
    ],
  },
  {
    key: "family", label: "家庭成员", title: "数一数 · 家庭成员",
    start: "man", end: "woman",
    startBg: [255, 235, 205], endBg: [255, 226, 214],
    ambient: ["two-hearts", "house"],
    // 25 keys
    pool: [
      "baby", "baby-angel", "boy", "child", "girl", "man", "woman", "old-man", "old-woman", "person-walking",
      "older-person", "person", "people-hugging", "breast-feeding", "person-feeding-baby", "aunt",
      "big-sister", "father", "grandma", "grandpa", "little-brother", "mother", "newborn", "toddler",
      "uncle",
    ],
  },
  {
    key: "household", label: "家居用品", title: "数一数 · 家居用品",
    start: "light-bulb", end: "alarm-clock",
    startBg: [244, 240, 230], endBg: [236, 238, 244],
    ambient: ["sparkles", "star"],
    // 82 keys
    pool: [
      "bed", "chair", "desk", "door", "mirror", "bathtub", "light-bulb", "broom", "refrigerator",
      "washing-machine", "alarm-clock", "kitchen-knife", "key", "thread", "paperclip", "basket", "battery",
      "bell", "bucket", "camera", "candle", "card-file-box", "carpentry-saw", "clamp", "computer-mouse",
      "couch-and-lamp", "desktop-computer", "file-cabinet", "flashlight", "folding-hand-fan", "glasses",
      "hammer", "hook", "keyboard", "ladder", "laptop", "lotion-bottle", "magnet",
      "magnifying-glass-tilted-right", "mobile-phone", "mouse-trap", "newspaper", "nut-and-bolt", "old-key",
      "package", "plunger", "postbox", "printer", "radio", "razor", "roll-of-paper", "safety-pin",
      "screwdriver", "shopping-bags", "shopping-cart", "shower", "soap", "sponge", "spiral-notepad",
      "telephone", "television", "toilet", "toolbox", "toothbrush", "wastebasket", "window", "wrench",
      "adhesive-bandage", "balance-scale", "bookmark", "closed-book", "pushpin", "memo", "tear-off-calendar",
      "video-camera", "loudspeaker", "hair-pick", "lipstick", "pill", "telephone-receiver", "clipboard",
      "card-index",
    ],
  },
  {
    key: "nature", label: "大自然", title: "数一数 · 大自然",
    start: "sun", end: "rainbow",
    startBg: [220, 240, 220], endBg: [225, 238, 248],
    ambient: ["leaf-fluttering-in-wind", "cloud"],
    // 39 keys
    pool: [
      "bamboo", "blossom", "bouquet", "cactus", "cloud", "cloud-with-rain", "deciduous-tree",
      "desert-island", "droplet", "evergreen-tree", "fallen-leaf", "feather", "fire", "flower",
      "four-leaf-clover", "herb", "leaf-fluttering-in-wind", "maple-leaf", "moon", "mountain", "mushroom",
      "palm-tree", "potted-plant", "rainbow", "rock", "rose", "seaweed", "seedling", "shamrock",
      "sheaf-of-rice", "snow-capped-mountain", "snowflake", "sun", "sunrise", "tree", "volcano",
      "water-wave", "white-flower", "wormwood-leaf",
    ],
  },
  {
    key: "farm-animals", label: "农场动物", title: "数一数 · 农场动物",
    start: "cow", end: "pig",
    startBg: [255, 238, 205], endBg: [240, 236, 215],
    ambient: ["herb", "sun"],
    // 29 keys
    pool: [
      "cow", "pig", "chicken", "rooster", "duck", "goose", "horse", "sheep", "goat", "rabbit", "hen", "lamb",
      "calf", "piglet", "duckling", "foal", "pony", "bull", "alpaca", "gosling", "kid-goat", "ox", "ram",
      "water-buffalo", "turkey", "baby-chick", "donkey", "tractor", "chick",
    ],
  },
  {
    key: "pets", label: "宠物伙伴", title: "数一数 · 宠物伙伴",
    start: "cat", end: "dog",
    startBg: [255, 235, 222], endBg: [245, 232, 245],
    ambient: ["two-hearts", "sparkles"],
    // 26 keys
    pool: [
      "cat", "black-cat", "dog", "corgi", "dalmatian", "golden-retriever", "husky", "pug", "samoyed",
      "shiba-inu", "rabbit", "mouse", "poodle", "hamster", "beagle", "budgie", "bulldog", "chinchilla",
      "ferret", "guinea-pig", "hamster-pet", "kitten", "lovebird", "parakeet", "puppy", "tabby-cat",
    ],
  },
  {
    key: "hand-gestures", label: "手势动作", title: "数一数 · 手势",
    start: "waving-hand", end: "thumbs-up",
    startBg: [255, 236, 224], endBg: [255, 244, 230],
    ambient: ["sparkles", "two-hearts"],
    // 13 keys
    pool: [
      "thumbs-up", "thumbs-down", "ok-hand", "waving-hand", "clapping-hands", "victory-hand", "heart-hands",
      "raising-hands", "open-hands", "crossed-fingers", "call-me-hand", "love-you-gesture", "folded-hands",
    ],
  },
];
