import { themedTopic as row, type ThemedTopic } from "./themedTopic";

export type PatternTopic = ThemedTopic;

export const patternColoringTopics: readonly PatternTopic[] = [
  row("fruits", "水果", "找规律涂色 · 水果", "apple", "watermelon", [255, 220, 220], [255, 235, 200], ["cherry-blossom", "sun"],
    "apple, banana, cherries, grapes, watermelon, strawberry, peach, tangerine, pear, pineapple, mango, lemon, blueberries, kiwi, cherry, orange-fruit, coconut, plum, pomegranate"),
  row("cute-animals", "萌宠", "找规律涂色 · 萌宠", "cat-face", "dog-face", [255, 235, 200], [255, 225, 210], ["paw-prints", "sparkles"],
    "cat-face, dog-face, rabbit, duck, front-facing-baby-chick, cow-face, pig, frog, bear, panda, koala, hamster, sheep, horse-face, fox, lion, tiger, elephant, monkey, penguin, deer, squirrel"),
  row("flowers", "花朵", "找规律涂色 · 花朵", "tulip", "rose", [255, 220, 230], [255, 230, 240], ["cherry-blossom", "leaf-fluttering-in-wind"],
    "tulip, rose, cherry-blossom, sunflower, blossom, four-leaf-clover, hibiscus, bouquet, lotus, herb, seedling, flower, hyacinth, potted-plant, maple-leaf, tree, cactus"),
  row("weather", "天气", "找规律涂色 · 天气", "sun", "rainbow", [255, 235, 180], [220, 235, 250], ["cloud", "umbrella"],
    "sun, cloud, rainbow, umbrella-with-rain-drops, snowman-without-snow, snowflake, sun-behind-cloud, high-voltage, thermometer, fog, wind-face, tornado, droplet, cloud-with-rain, sun-behind-rain-cloud, sunrise, volcano, cyclone, foggy"),
  row("vehicles", "车船", "找规律涂色 · 车船", "automobile", "airplane", [220, 230, 250], [240, 240, 245], ["cloud", "sun"],
    "automobile, airplane, bus, ship, helicopter, bicycle, sailboat, rocket, locomotive, motorcycle, tractor, fire-engine, ambulance, motor-scooter, taxi, train, ferry, school-bus, police-car, tram"),
  row("sweets", "甜点", "找规律涂色 · 甜点", "cupcake", "doughnut", [255, 225, 235], [255, 235, 200], ["sparkles", "two-hearts"],
    "cupcake, doughnut, cookie, soft-ice-cream, lollipop, birthday-cake, candy, shortcake, chocolate, shaved-ice, ice-cream, pretzel, honey-pot, waffle, pancakes, pie, popcorn, croissant, bagel"),
  row("toys", "玩具", "找规律涂色 · 玩具", "teddy-bear", "balloon", [255, 230, 240], [255, 220, 230], ["sparkles", "ribbon"],
    "teddy-bear, balloon, wrapped-gift, kite, game-die, soccer-ball, yo-yo, puzzle, basketball, tennis, drum, trumpet, artist-palette, toy-car, carousel-horse, crystal-ball, nesting-dolls, dice, joystick"),
  row("festival", "节日", "找规律涂色 · 节日", "balloon", "wrapped-gift", [255, 220, 230], [255, 230, 210], ["sparkles", "party-popper"],
    "christmas-tree, jack-o-lantern, party-popper, ribbon, fireworks, red-envelope, wrapped-gift, balloon, moon-cake, sparkler, birthday-cake, confetti-ball, tanabata-tree, santa-claus, firecracker, pinata, candle, pumpkin, ghost"),
  row("sea-creatures", "海洋", "找规律涂色 · 海洋生物", "tropical-fish", "octopus", [215, 235, 250], [200, 230, 240], ["water-wave", "spiral-shell"],
    "tropical-fish, blowfish, fish, shark, octopus, shrimp, crab, dolphin, seahorse, jellyfish, turtle, lobster, spiral-shell, spouting-whale, starfish, goldfish, clownfish, whale, clam, koi"),
  row("space", "太空", "找规律涂色 · 太空", "rocket", "ringed-planet", [220, 225, 250], [235, 220, 250], ["star", "sparkles"],
    "rocket, glowing-star, star, ringed-planet, crescent-moon, satellite, comet, flying-saucer, dizzy, milky-way, new-moon, globe-showing-europe-africa, astronaut, full-moon, shooting-star, telescope, alien"),
  row("sports", "运动", "找规律涂色 · 运动", "soccer-ball", "trophy", [225, 245, 220], [255, 240, 215], ["sun", "sparkles"],
    "soccer-ball, basketball, tennis, volleyball, baseball, badminton, trophy, sports-medal, american-football, bicycle, skateboard, running-shoe, bowling, ice-skate, ping-pong, rugby-football, skis"),
  row("insects", "昆虫", "找规律涂色 · 昆虫", "butterfly", "ladybug", [225, 245, 220], [255, 230, 220], ["leaf-fluttering-in-wind", "blossom"],
    "butterfly, bee, ladybug, snail, ant, caterpillar, dragonfly, beetle, spider, grasshopper"),
  row("birds", "鸟类", "找规律涂色 · 鸟类", "bird", "owl", [220, 235, 250], [255, 235, 215], ["cloud", "leaf-fluttering-in-wind"],
    "bird, owl, duck, penguin, parrot, swan, flamingo, peacock, chick, rooster"),
  row("instruments", "乐器", "找规律涂色 · 乐器", "guitar", "trumpet", [235, 225, 245], [255, 230, 220], ["sparkles", "star"],
    "guitar, drum, trumpet, piano, violin, flute, harp, xylophone, saxophone, tambourine"),
];

export const patternLabels: Record<string, string> = { AB: "AB · AB · AB", ABC: "ABC · ABC", AABB: "AABB · AABB" };
export const patternSlots: Record<string, readonly number[]> = { AB: [0, 1], ABC: [0, 1, 2], AABB: [0, 0, 1, 1] };
export const patternPalette = ["#E74C3C", "#F39C12", "#F1C40F", "#27AE60", "#3498DB", "#9B59B6", "#E91E63", "#16A085"] as const;
