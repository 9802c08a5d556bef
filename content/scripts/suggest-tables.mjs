#!/usr/bin/env node
// One-off helper: proposes the OpenMoji picture of every key, for a person to review and fix by hand
// in tables/*.tsv. The build never runs this. Emoji folders match by annotation; the other folders
// use the considered choices below ("" = deliberately none; "A+B" = B as a corner badge; "#X" = label).
// Usage: node content/scripts/suggest-tables.mjs [--force]
import fs from 'node:fs';
import path from 'node:path';
import { loadCatalogue, slugOf, annotationOf, parsePicture } from '../lib/openmoji.mjs';
import { contentDir, tablesDir, writeTsv } from '../lib/tables.mjs';

const considered = {
  // emoji keys whose annotation changed or differs
  blackbird: 'black bird', 'phoenix-bird': 'phoenix', 'person-fairy': 'fairy', 'person-mage': 'mage',
  cherry: 'cherries', chick: 'baby chick', juice: 'beverage box',
  'man-blonde-hair': 'man: blond hair', 'person-blonde-hair': 'person: blond hair', 'woman-blonde-hair': 'woman: blond hair',
  'man-deaf': 'deaf man', 'person-deaf': 'deaf person', 'woman-deaf': 'deaf woman',
  'man-merpeople': 'merman', 'woman-merpeople': 'mermaid', 'person-merpeople': 'merperson',
  'man-with-bunny-ears': 'men with bunny ears', 'woman-with-bunny-ears': 'women with bunny ears', 'person-with-bunny-ears': 'people with bunny ears',
  'man-wrestling': 'men wrestling', 'woman-wrestling': 'women wrestling', 'person-wrestling': 'people wrestling',
  'person-elf': 'elf', 'person-genie': 'genie', 'person-superhero': 'superhero', 'person-supervillain': 'supervillain',
  'person-vampire': 'vampire', 'person-zombie': 'zombie',
  'hugging-face': 'smiling face with open hands', 'knocked-out-face': 'face with crossed-out eyes', 'pouting-face': 'enraged face',
  'keycap-asterisk': 'keycap: *', 'keycap-hashtag': 'keycap: #', 'red-triangle': 'red triangle pointed up',
  // alphabet: the word's thing
  'a-is-for-apple': 'red apple', 'b-is-for-ball': 'soccer ball', 'c-is-for-cat': 'cat', 'd-is-for-dog': 'dog',
  'e-is-for-egg': 'egg', 'f-is-for-fish': 'fish', 'g-is-for-giraffe': 'giraffe', 'h-is-for-hat': 'top hat',
  'i-is-for-ice-cream': 'ice cream', 'j-is-for-jellyfish': 'jellyfish', 'k-is-for-kite': 'kite', 'l-is-for-lion': 'lion',
  'm-is-for-moon': 'crescent moon', 'n-is-for-nest': 'nest with eggs', 'o-is-for-owl': 'owl', 'p-is-for-pizza': 'pizza',
  'q-is-for-queen': 'person with crown', 'r-is-for-robot': 'robot', 's-is-for-sun': 'sun', 't-is-for-tree': 'deciduous tree',
  'u-is-for-umbrella': 'umbrella', 'v-is-for-violin': 'violin', 'w-is-for-whale': 'spouting whale', 'x-is-for-x-ray': 'x-ray',
  'y-is-for-yo-yo': 'yo-yo', 'z-is-for-zebra': 'zebra',
  // birds
  crow: 'black bird', 'blue-jay': '', canary: '', 'cardinal-bird': '', finch: '', kingfisher: '', magpie: '', pelican: '', robin: '', seagull: '',
  // chinese festival
  'dragon-dance': 'dragon', 'firecracker-string': 'firecracker', 'ink-brush': 'paintbrush', 'lantern-string': 'red paper lantern',
  'moon-rabbit': 'full moon+rabbit', 'osmanthus-tea': 'teacup without handle', 'paper-cut-art': 'rounded symbol for shuangxi',
  'red-pocket-stack': 'red envelope', 'wormwood-leaf': 'herb', 'dragon-boat': 'canoe+dragon face',
  'nian-beast': '', 'fragrance-pouch': '', guzheng: '', 'chinese-knot': '', 'spring-couplet': '', tangyuan: '', zongzi: '',
  // zodiac
  'zodiac-rat': 'rat', 'zodiac-ox': 'ox', 'zodiac-tiger': 'tiger', 'zodiac-rabbit': 'rabbit', 'zodiac-dragon': 'dragon',
  'zodiac-snake': 'snake', 'zodiac-horse': 'horse', 'zodiac-goat': 'goat', 'zodiac-monkey': 'monkey', 'zodiac-rooster': 'rooster',
  'zodiac-dog': 'dog', 'zodiac-pig': 'pig',
  // clothes
  boots: 'woman’s boot', cap: 'billed cap', hat: 'woman’s hat', shoes: 'running shoe',
  // colours
  black: 'black circle', blue: 'blue circle', brown: 'brown circle', green: 'green circle', orange: 'orange circle',
  purple: 'purple circle', red: 'red circle', white: 'white circle', yellow: 'yellow circle',
  // daily life
  cola: 'cup with straw', 'washing-machine': 'washing machine', bamboo: 'tanabata tree', bookshelf: '', calligraphy: 'scroll+paintbrush', desk: '',
  dragonfly: '', 'electric-fan': '', 'jump-rope': '', loom: '', lychee: '', 'picking-fruit': 'basket+red apple', pumpkin: '', refrigerator: '',
  'soda-can': '', soil: '',
  // days: a calendar with the day's character
  monday: 'spiral calendar#一', tuesday: 'spiral calendar#二', wednesday: 'spiral calendar#三', thursday: 'spiral calendar#四',
  friday: 'spiral calendar#五', saturday: 'spiral calendar#六', sunday: 'spiral calendar#日',
  // dinosaurs
  brachiosaurus: 'sauropod', ankylosaurus: '', parasaurolophus: '', pterodactyl: '', spinosaurus: '', stegosaurus: '',
  triceratops: '', velociraptor: '',
  // drinks
  'coconut-drink': 'coconut', 'hot-chocolate': 'hot beverage', milkshake: 'cup with straw+soft ice cream',
  'fruit-smoothie': 'cup with straw+mango', 'strawberry-milk': 'glass of milk+strawberry', 'orange-juice': 'beverage box+tangerine',
  'watermelon-juice': 'cup with straw+watermelon', lemonade: 'cup with straw+lemon', 'iced-tea': 'teacup without handle+ice',
  'yogurt-cup': '',
  // family
  father: 'man', mother: 'woman', grandpa: 'old man', grandma: 'old woman', 'big-sister': 'girl', 'little-brother': 'boy',
  newborn: 'baby', toddler: 'child', aunt: 'woman: curly hair', uncle: 'man: beard',
  // farm animals: the young take the grown animal's picture
  alpaca: 'llama', bull: 'ox', calf: 'cow', duckling: 'duck', gosling: 'goose', foal: 'horse', hen: 'chicken',
  'kid-goat': 'goat', lamb: 'ewe', sheep: 'ewe', piglet: 'pig', pony: 'horse', quail: '',
  // food
  cake: 'shortcake', cheese: 'cheese wedge', chocolate: 'chocolate bar', congee: 'bowl with spoon', cookies: 'cookie', hotpot: 'pot of food',
  noodles: 'steaming bowl', pasta: 'spaghetti', skewer: 'oden', baozi: '', 'braised-pork': '', 'century-egg': '',
  'egg-tart': '', 'fried-rice': '', mantou: '', niangao: '', 'peking-duck': '', 'pineapple-bun': '', 'rice-noodles': '',
  'scallion-pancake': '', 'sesame-ball': '', shaomai: '', 'soy-milk': 'glass of milk+beans', 'spring-roll': '', tofu: '', wonton: '', xiaolongbao: '',
  // fruits
  apple: 'red apple', 'coconut-fruit': 'coconut', cantaloupe: 'melon', honeydew: '', kiwi: 'kiwi fruit', 'orange-fruit': 'half orange fruit', pomegranate: 'pomegranate',
  apricot: '', 'blackberry-fruit': '', cranberry: '', 'custard-apple': '', 'dragon-fruit': '', durian: '', fig: '',
  guava: '', hawthorn: '', jackfruit: '', jujube: '', kumquat: '', longan: '', loquat: '', mangosteen: '', mulberry: '',
  papaya: '', 'passion-fruit': '', persimmon: '', plum: '', pomelo: '', rambutan: '', raspberry: '', starfruit: '', sugarcane: '', waxberry: '',
  // insects
  bee: 'honeybee', caterpillar: 'bug', ladybug: 'lady beetle', centipede: '', cicada: '', 'dung-beetle': '', firefly: '',
  glowworm: '', grasshopper: 'cricket', locust: '', mantis: '', moth: '', 'rhino-beetle': '', silkworm: '', 'stag-beetle': '',
  'stick-insect': '', wasp: '', 'water-strider': '',
  // instruments
  piano: 'musical keyboard', dizi: 'flute', cello: '', clarinet: '', erhu: '', 'french-horn': '', guqin: '', harmonica: '',
  hulusi: '', mandolin: '', marimba: '', pipa: '', recorder: 'flute', sheng: '', suona: '', tambourine: '', tuba: '', ukulele: '',
  xylophone: '', yangqin: '',
  // jobs: a person with the tool of the trade
  baker: 'cook+baguette bread', barber: 'person getting haircut', carpenter: 'man+carpentry saw', dentist: 'health worker+tooth',
  photographer: 'person+camera', plumber: 'man mechanic+plunger', postman: 'man+envelope', sailor: 'man+anchor',
  veterinarian: 'health worker+dog face', waiter: 'person in tuxedo+fork and knife with plate',
  // measure words
  'bowl-of-soup': 'bowl with spoon', 'butterfly-bow': 'ribbon', 'dinner-fork': 'fork and knife', 'water-bottle': 'plastic bottle',
  tanghulu: 'dango', 'young-grass': 'seedling', 'folded-towel': '', 'kids-bike-helmet': '', 'knit-sweater': '',
  'pair-of-earrings': '', 'postage-stamp': '', 'rubber-eraser': '', 'steamed-bun': '', 'tissue-box': '', youtiao: '',
  // numbers
  1: 'keycap: 1', 2: 'keycap: 2', 3: 'keycap: 3', 4: 'keycap: 4', 5: 'keycap: 5', 6: 'keycap: 6', 7: 'keycap: 7',
  8: 'keycap: 8', 9: 'keycap: 9', 10: 'keycap: 10',
  // outside
  flower: 'blossom', moon: 'crescent moon', tree: 'deciduous tree',
  // pets
  budgie: 'parrot', parakeet: 'parrot', 'hamster-pet': 'hamster', kitten: 'cat face', puppy: 'dog face', 'tabby-cat': 'cat',
  beagle: '', bulldog: '', chinchilla: '', ferret: '', 'guinea-pig': '', lovebird: '',
  // school
  book: 'closed book', globe: 'globe showing Asia-Australia', ruler: 'straight ruler',
  // shapes
  circle: 'orange circle', diamond: 'large blue diamond', heart: 'red heart', square: 'green square', triangle: 'red triangle pointed up',
  // solar terms: the season's sign
  'term-lichun': 'seedling', 'term-yushui': 'cloud with rain', 'term-jingzhe': 'cloud with lightning', 'term-chunfen': 'tulip',
  'term-qingming': 'kite', 'term-guyu': 'umbrella with rain drops', 'term-lixia': 'sunflower', 'term-xiaoman': 'sheaf of rice',
  'term-mangzhong': 'farmer', 'term-xiazhi': 'sun', 'term-xiaoshu': 'thermometer', 'term-dashu': 'hot face',
  'term-liqiu': 'maple leaf', 'term-chushu': 'leaf fluttering in wind', 'term-bailu': 'droplet', 'term-qiufen': 'ear of corn',
  'term-hanlu': 'fog', 'term-shuangjiang': 'ice', 'term-lidong': 'dumpling', 'term-xiaoxue': 'cloud with snow',
  'term-daxue': 'snowflake', 'term-dongzhi': 'snowman', 'term-xiaohan': 'cold face', 'term-dahan': 'snow-capped mountain',
  // space
  'earth-planet': 'globe showing Americas', 'saturn-with-rings': 'ringed planet', spaceship: 'space shuttle', asteroid: '',
  jupiter: '', mars: '', 'mercury-planet': '', 'neptune-planet': '', 'space-station': '',
  // toys
  dice: 'game die', game: 'video game', puzzle: 'puzzle piece', 'toy-car': 'automobile', 'toy-drum': 'drum', 'toy-robot': 'robot',
  'toy-train': 'locomotive', 'building-blocks': '', 'jack-in-the-box': '', pinwheel: '', 'rocking-horse': '', 'rubber-duck': '',
  'spinning-top': '',
  // under the sea
  clam: 'oyster', conch: 'spiral shell', pufferfish: 'blowfish', angelfish: '', clownfish: '', eel: '', 'hermit-crab': '',
  koi: '', manatee: '', mussel: '', scallop: '', 'sea-urchin': '', seahorse: '', seaweed: '', starfish: '', stingray: '', swordfish: '',
  // vegetables
  beetroot: 'root vegetable', 'bok-choy': 'leafy green', corn: 'ear of corn', edamame: 'pea pod', 'snow-pea': 'pea pod',
  'sweet-potato': 'roasted sweet potato', asparagus: '', 'bamboo-shoot': '', 'bitter-melon': '', cabbage: 'leafy green', cauliflower: '',
  celery: '', 'cherry-radish': 'root vegetable', fennel: '', 'green-bean': '', kale: 'leafy green', leek: '', lettuce: 'leafy green', loofah: '', 'lotus-root': '',
  'napa-cabbage': '', okra: '', 'pumpkin-veg': '', scallion: '', spinach: '', taro: '', turnip: 'root vegetable', 'water-chestnut': '',
  'water-spinach': '', 'white-radish': '', 'winter-melon': '', yam: '', zucchini: '',
  // vehicles
  'container-truck': 'articulated lorry', 'tower-crane': 'building construction', 'tractor-farm': 'tractor', 'school-bus': 'bus',
  bulldozer: '', 'cement-mixer': '', 'crane-truck': '', 'dump-truck': '', excavator: '', 'flatbed-truck': '', forklift: '',
  'garbage-truck': '', harvester: '', paver: '', 'road-roller': '', snowplow: '', 'street-sweeper': '', 'tank-truck': '', 'tow-truck': '',
  // wild animals
  gecko: 'lizard', squirrel: 'chipmunk', capybara: '', chameleon: '', cheetah: '', corgi: '', 'crane-bird': '', dalmatian: '',
  'golden-retriever': '', hummingbird: '', husky: '', meerkat: '', platypus: '', pug: '', 'red-panda': '', samoyed: '',
  'shiba-inu': '', sparrow: 'bird', toucan: '', walrus: '', woodpecker: '',
};

const cat = loadCatalogue();
const bySlug = new Map();
for (const e of cat.values()) {
  if (e.skintone || e.subgroups === 'brand') continue;
  const s = slugOf(e.annotation);
  if (!bySlug.has(s)) bySlug.set(s, e.hexcode);
}
const byAnnotation = new Map();
for (const e of cat.values()) if (!e.skintone && !byAnnotation.has(e.annotation.toLowerCase())) byAnnotation.set(e.annotation.toLowerCase(), e.hexcode);
// Exact annotation first: names such as "keycap: *" and "keycap: #" share one slug.
const hexOfName = (name) => {
  const h = byAnnotation.get(name.toLowerCase()) || bySlug.get(slugOf(name));
  if (!h) throw new Error(`no OpenMoji picture named "${name}"`);
  return h;
};
const FLAG = /^flag-([a-z]{2})$/;
function suggest(key) {
  const m = FLAG.exec(key);
  if (m) {
    const hex = [...m[1].toUpperCase()].map((c) => (0x1f1e6 + c.charCodeAt(0) - 65).toString(16).toUpperCase()).join('-');
    if (cat.has(hex)) return hex;
  }
  if (key in considered) {
    const v = considered[key];
    if (!v) return '';
    const [pics, label] = v.split('#');
    return pics.split('+').map(hexOfName).join('+') + (label ? `#${label}` : '');
  }
  return bySlug.get(key) || '';
}
const nameOf = (expr) => {
  const p = parsePicture(expr);
  if (!p) return '';
  return [annotationOf(p.base), p.badge && annotationOf(p.badge)].filter(Boolean).join(' + ') + (p.label ? ` # ${p.label}` : '');
};

const force = process.argv.includes('--force');
const readKeys = (f) => fs.readFileSync(path.join(contentDir, 'keys', f), 'utf8').trim().split('\n').map((l) => l.split('\t'));
const jobs = [
  ['flashcard.tsv', 'flashcard.tsv', 'Colour pictures: folder, key, OpenMoji picture (hexcode; A+B = B as badge; #X = label), its name.'],
  ['flashcard-outline.tsv', 'flashcard-outline.tsv', 'Outline drawings (black-line set): folder, key, OpenMoji picture, its name.'],
];
for (const [keysFile, out, comment] of jobs) {
  const target = path.join(tablesDir, out);
  if (fs.existsSync(target) && !force) {
    console.log(`${out} exists (reviewed by hand); use --force to overwrite`);
    continue;
  }
  const rows = readKeys(keysFile).map(([folder, key]) => {
    const picture = suggest(key);
    return { folder, key, picture, name: nameOf(picture) };
  });
  writeTsv(target, ['folder', 'key', 'picture', 'name'], rows, comment + '\nEmpty picture = no fitting picture; the sheet leaves its place empty.');
  console.log(`${out}: ${rows.filter((r) => r.picture).length}/${rows.length} with a picture`);
}
