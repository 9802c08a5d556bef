#!/usr/bin/env node
// One-off helper: writes tables/coloring.tsv and tables/poems.tsv from the scene notes below, turning
// OpenMoji names into hexcodes. Reviewed and fixed by hand afterwards; the build never runs this.
// A scene is "name@x,y,size[,m]": centre x and y as fractions of the canvas, size as a fraction of
// its width, m = mirrored. Later items are drawn over earlier ones.
// Usage: node content/scripts/suggest-scenes.mjs [--force]
import fs from 'node:fs';
import path from 'node:path';
import { loadCatalogue, slugOf, annotationOf } from '../lib/openmoji.mjs';
import { tablesDir, writeTsv } from '../lib/tables.mjs';

const coloring = [
  ['adventure', 'tent-easy', '小帐篷', 'tent@.5,.55,.82'],
  ['adventure', 'forest-map-medium', '森林寻路', 'evergreen tree@.18,.38,.36 evergreen tree@.82,.38,.36,m deciduous tree@.5,.28,.4 compass@.5,.72,.42'],
  ['adventure', 'camping-night-hard', '露营夜晚', 'crescent moon@.82,.16,.24 star@.18,.12,.12 star@.5,.1,.1 evergreen tree@.14,.5,.32 tent@.42,.64,.54 fire@.82,.76,.28'],
  ['dragon-boat', 'mugwort-easy', '艾草香囊', 'herb@.48,.5,.8 ribbon@.78,.8,.26'],
  ['dragon-boat', 'zongzi-easy', '一颗粽子', ''],
  ['dragon-boat', 'dragon-boat-team-medium', '龙舟队', 'dragon face@.5,.2,.32 person rowing boat@.28,.58,.44 person rowing boat@.72,.58,.44 water wave@.5,.83,.3'],
  ['dragon-boat', 'zongzi-plate-hard', '端午宴', 'herb@.18,.2,.26 teapot@.78,.22,.3 fork and knife with plate@.5,.58,.56 chopsticks@.16,.78,.26 teacup without handle@.84,.8,.24'],
  ['fairy-imagination', 'bear-drum-easy', '敲小鼓', 'bear@.45,.42,.62 drum@.6,.76,.36'],
  ['fairy-imagination', 'kitten-bunny-band-medium', '小小乐队', 'musical notes@.5,.14,.22 cat@.28,.45,.42 rabbit@.72,.45,.42,m guitar@.24,.8,.3 trumpet@.76,.8,.3'],
  ['festivals-seasons', 'lantern-easy', '小灯笼', 'red paper lantern@.5,.52,.82'],
  ['festivals-seasons', 'mooncake-picnic-medium', '月饼野餐', 'full moon@.74,.2,.3 rabbit@.24,.36,.3 moon cake@.34,.72,.38 teapot@.72,.72,.32'],
  ['festivals-seasons', 'dragon-boat-hard', '龙舟小队', 'dragon face@.16,.22,.26 drum@.84,.2,.24 person rowing boat@.22,.56,.36 person rowing boat@.5,.56,.36 person rowing boat@.78,.56,.36 water wave@.3,.84,.28 water wave@.7,.84,.28'],
  ['lantern-festival', 'red-lantern-easy', '红灯笼', 'red paper lantern@.5,.56,.74 sparkles@.2,.18,.2 sparkles@.8,.18,.2,m'],
  ['lantern-festival', 'tangyuan-bowl-easy', '一碗汤圆', 'bowl with spoon@.5,.55,.8'],
  ['lantern-festival', 'lantern-riddle-medium', '灯谜花灯', 'red paper lantern@.2,.36,.34 red paper lantern@.5,.3,.38 red paper lantern@.8,.36,.34 white question mark@.5,.76,.3'],
  ['life-growth', 'brushing-teeth-easy', '刷牙小能手', 'tooth@.66,.48,.5 toothbrush@.3,.52,.5'],
  ['life-growth', 'hug-pillow-easy', '抱抱小枕头', 'person in bed@.5,.52,.86'],
  ['life-growth', 'wash-apple-easy', '洗苹果', 'droplet@.22,.22,.2 droplet@.78,.18,.16 red apple@.5,.56,.58 bubbles@.8,.8,.24'],
  ['life-growth', 'dumpling-making-medium', '包饺子', 'cook@.5,.34,.54 dumpling@.26,.76,.3 dumpling@.74,.76,.3,m'],
  ['life-growth', 'pack-schoolbag-medium', '整理小书包', 'backpack@.46,.5,.62 books@.8,.78,.3 pencil@.18,.8,.26'],
  ['life-growth', 'slide-turns-medium', '轮流玩滑梯', 'playground slide@.52,.5,.78 child@.16,.76,.3'],
  ['life-growth', 'bedtime-routine-hard', '睡前准备', 'crescent moon@.84,.12,.18 toothbrush@.16,.3,.22 open book@.82,.36,.24 bed@.5,.62,.56 teddy bear@.18,.8,.26'],
  ['life-growth', 'breakfast-table-hard', '早餐小店', 'croissant@.2,.24,.28 cooking@.78,.24,.3 fork and knife with plate@.5,.6,.46 glass of milk@.16,.76,.26 bread@.84,.78,.26'],
  ['life-growth', 'rebuild-blocks-hard', '一起解决问题', 'girl@.28,.4,.42 boy@.72,.4,.42,m orange square@.36,.84,.2 blue square@.58,.84,.2 green square@.47,.66,.2'],
  ['mid-autumn', 'moon-rabbit-easy', '玉兔捣药', 'full moon@.5,.32,.5 rabbit@.5,.74,.46'],
  ['mid-autumn', 'mooncake-box-easy', '月饼礼盒', 'wrapped gift@.34,.4,.5 moon cake@.62,.66,.52'],
  ['mid-autumn', 'osmanthus-tree-medium', '桂花树下', 'full moon@.84,.14,.22 deciduous tree@.46,.42,.66 blossom@.14,.28,.14 blossom@.2,.5,.12 rabbit@.76,.8,.28,m'],
  ['mid-autumn', 'change-flying-hard', '嫦娥奔月', 'full moon@.78,.2,.36 cloud@.2,.2,.26 fairy@.4,.54,.52 cloud@.74,.84,.3 rabbit@.2,.84,.2'],
  ['nature-animals', 'seedling-pot-easy', '小种子发芽', 'potted plant@.5,.52,.82'],
  ['nature-animals', 'butterfly-flower-medium', '蝴蝶停花上', 'butterfly@.56,.26,.4 tulip@.36,.66,.46 blossom@.76,.72,.3'],
  ['nature-animals', 'forest-concert-hard', '森林音乐会', 'evergreen tree@.14,.3,.3 owl@.5,.2,.28 evergreen tree@.86,.3,.3,m musical notes@.5,.46,.18 bear@.2,.72,.36 fox@.5,.76,.3 rabbit@.8,.72,.32,m violin@.5,.94,.12'],
  ['nature-animals', 'pond-observation-hard', '池塘观察日', 'cloud@.8,.12,.22 child@.2,.36,.36 magnifying glass tilted left@.5,.3,.22 lotus@.76,.5,.3 frog@.34,.74,.3 duck@.74,.8,.3 fish@.5,.94,.14'],
  ['spring-festival', 'red-envelope-easy', '红包', 'red envelope@.5,.52,.82'],
  ['spring-festival', 'window-cutting-easy', '窗花剪纸', 'window@.5,.5,.86 cherry blossom@.5,.5,.3'],
  ['spring-festival', 'dumplings-medium', '包饺子', 'red paper lantern@.18,.2,.26 red paper lantern@.82,.2,.26 dumpling@.3,.6,.34 dumpling@.7,.6,.34,m chopsticks@.5,.86,.22'],
  ['spring-festival', 'firecrackers-medium', '鞭炮串', 'fireworks@.5,.2,.36 firecracker@.24,.64,.36 firecracker@.5,.68,.36 firecracker@.76,.64,.36,m'],
  ['spring-festival', 'lion-dance-hard', '舞狮', 'red paper lantern@.14,.16,.22 red paper lantern@.86,.16,.22 lion@.5,.46,.56 firecracker@.16,.8,.26 drum@.84,.8,.26'],
  ['transport-build', 'block-tower-easy', '搭积木塔', 'red triangle pointed up@.5,.22,.3 blue square@.5,.44,.3 green square@.5,.64,.3 orange square@.5,.84,.3'],
  ['transport-build', 'toy-train-repair-medium', '修小火车', 'hammer@.2,.26,.26 wrench@.8,.26,.26 locomotive@.48,.66,.62'],
  ['transport-build', 'block-house-hard', '建造小屋', 'sun@.84,.12,.2 red triangle pointed up@.42,.3,.34 blue square@.3,.56,.24 orange square@.54,.56,.24 green square@.3,.78,.24 yellow square@.54,.78,.24 child@.84,.7,.3 deciduous tree@.12,.74,.26'],
];

// Poster slots: sky (upper right), sky2 (upper left), back (large, behind), main, left, right, ground.
const slot = {
  sky: [0.77, 0.13, 0.32], sky2: [0.22, 0.12, 0.24], back: [0.5, 0.34, 0.8], main: [0.5, 0.6, 0.58],
  left: [0.2, 0.8, 0.38], right: [0.8, 0.8, 0.38], ground: [0.5, 0.88, 0.32],
};
// set, slug, title, then slot=name pairs.
const poems = [
  ['gemini-v3', 'jiangnan', '江南', 'sky=sun main=lotus left=fish right=tropical fish ground=water wave'],
  ['gemini', 'chang-ge-xing', '长歌行', 'sky=sun main=sunflower left=droplet right=seedling ground=water wave'],
  ['gemini', 'chi-le-ge', '敕勒歌', 'sky=cloud sky2=wind face back=snow-capped mountain left=ox right=ewe ground=herb'],
  ['gemini', 'yong-e', '咏鹅', 'sky=sun main=goose left=lotus ground=water wave'],
  ['gemini-v3', 'feng-wind', '风', 'sky=wind face main=leaf fluttering in wind left=cherry blossom right=fallen leaf ground=water wave'],
  ['gemini-v2', 'yong-liu', '咏柳', 'sky=wind face back=deciduous tree left=bird right=scissors'],
  ['gemini', 'hui-xiang-ou-shu', '回乡偶书', 'back=house main=old man right=child'],
  ['gemini', 'liang-zhou-ci-wang-zhihuan', '凉州词', 'sky=cloud back=snow-capped mountain left=flute right=deciduous tree'],
  ['gemini', 'deng-guan-que-lou', '登鹳雀楼', 'sky=sunset back=sunrise over mountains main=classical building ground=water wave'],
  ['gemini', 'chun-xiao', '春晓', 'sky=cloud with rain sky2=bird main=person in bed left=blossom right=cherry blossom'],
  ['gemini-v2', 'liang-zhou-ci-wang-han', '凉州词', 'sky=crescent moon main=wine glass left=grapes right=horse'],
  ['gemini-v3', 'chu-sai', '出塞', 'sky=full moon back=mountain main=horse left=crossed swords'],
  ['gemini', 'furong-lou-song-xinjian', '芙蓉楼送辛渐', 'sky=cloud with rain back=mountain main=sailboat right=ice ground=water wave'],
  ['gemini', 'lu-chai', '鹿柴', 'sky=sun back=mountain main=deer left=evergreen tree'],
  ['gemini-v3', 'song-yuan-er-shi-anxi', '送元二使安西', 'sky=cloud with rain back=deciduous tree main=wine glass right=horse'],
  ['gemini', 'jiuyue-jiuri-yi-shandong-xiongdi', '九月九日忆山东兄弟', 'sky=sun back=mountain main=person walking right=house'],
  ['gemini', 'jing-ye-si', '静夜思', 'sky=full moon sky2=star main=bed right=house'],
  ['gemini-v3', 'gu-lang-yue-xing', '古朗月行', 'sky=full moon back=deciduous tree main=child left=rabbit right=mirror'],
  ['gemini', 'wang-lushan-pubu', '望庐山瀑布', 'sky=sun sky2=cloud back=mountain left=milky way ground=water wave'],
  ['gemini', 'zeng-wang-lun', '赠汪伦', 'main=sailboat left=cherry blossom right=singer ground=water wave'],
  ['gemini', 'huanghelou-song-menghaoran', '黄鹤楼送孟浩然之广陵', 'sky=cloud back=classical building main=sailboat left=cherry blossom ground=water wave'],
  ['gemini', 'zaofa-baidicheng', '早发白帝城', 'sky=cloud back=mountain main=canoe left=monkey ground=water wave'],
  ['gemini', 'wang-tianmenshan', '望天门山', 'sky=sun left=mountain right=mountain main=sailboat ground=water wave'],
  ['gemini', 'bie-dong-da', '别董大', 'sky=wind face sky2=cloud with snow main=bird left=snowflake right=person walking'],
  ['gemini-v2', 'jueju-liang-ge-huangli', '绝句', 'sky=bird sky2=bird main=window back=snow-capped mountain right=sailboat'],
  ['gemini', 'chun-ye-xi-yu', '春夜喜雨', 'sky=crescent moon main=cloud with rain left=hibiscus right=sailboat'],
  ['gemini-v3', 'jueju-chiri-jiangshan-li', '绝句', 'sky=sun main=duck left=blossom right=bird ground=herb'],
  ['gemini', 'jiangpan-dubu-xunhua', '江畔独步寻花', 'sky=butterfly main=hibiscus left=blossom right=bird'],
  ['gemini', 'youzi-yin', '游子吟', 'sky=sun main=woman left=thread right=sewing needle'],
  ['gemini', 'jiang-xue', '江雪', 'sky=cloud with snow back=snow-capped mountain main=canoe left=fishing pole right=snowflake'],
  ['gemini', 'xun-yinzhe-bu-yu', '寻隐者不遇', 'sky=cloud back=mountain main=child left=evergreen tree right=herb'],
  ['gemini', 'fengqiao-yebo', '枫桥夜泊', 'sky=crescent moon sky2=black bird main=sailboat left=maple leaf right=bell'],
  ['gemini', 'yu-gezi', '渔歌子', 'sky=bird back=mountain main=fish left=cherry blossom right=cloud with rain'],
  ['gemini', 'sai-xia-qu', '塞下曲', 'sky=crescent moon sky2=bird main=horse left=bow and arrow right=snowflake'],
  ['gemini', 'wang-dongting', '望洞庭', 'sky=full moon back=mountain main=water wave left=mirror right=spiral shell'],
  ['gemini', 'lang-tao-sha', '浪淘沙', 'sky=milky way sky2=star main=water wave left=ox'],
  ['gemini', 'fude-guyuan-cao', '赋得古原草送别', 'sky=wind face main=seedling left=fire right=person walking ground=herb'],
  ['gemini', 'chi-shang', '池上', 'main=child left=lotus right=canoe ground=water wave'],
  ['gemini', 'yi-jiangnan', '忆江南', 'sky=sunrise main=hibiscus left=fire ground=water wave'],
  ['gemini-v3', 'xiaoer-chuidiao', '小儿垂钓', 'main=child left=fishing pole right=fish ground=herb'],
  ['gemini', 'min-nong-1', '悯农（其一）', 'sky=sun main=farmer left=seedling right=sheaf of rice'],
  ['gemini', 'min-nong-2', '悯农（其二）', 'sky=sun main=farmer left=sweat droplets right=cooked rice'],
  ['gemini', 'chuzhou-xijian', '滁州西涧', 'sky=cloud with rain main=canoe left=bird right=herb ground=water wave'],
  ['gemini', 'zaochun-cheng-shuibu-zhangshiba', '早春呈水部张十八员外', 'sky=cloud with rain back=deciduous tree left=seedling right=herb'],
  ['gemini', 'shan-xing', '山行', 'sky=cloud back=mountain main=maple leaf left=house right=fallen leaf'],
  ['gemini', 'qing-ming', '清明', 'sky=cloud with rain main=person walking left=water buffalo right=cherry blossom'],
  ['gemini', 'jiangnan-chun', '江南春', 'sky=cloud with rain back=houses left=bird right=cherry blossom'],
  ['gemini-v3', 'feng-bee', '蜂', 'back=mountain main=honeybee left=blossom right=honey pot'],
  ['gemini-v3', 'chang-e', '嫦娥', 'sky=full moon main=fairy left=candle right=milky way'],
  ['gemini', 'jiangshang-yuzhe', '江上渔者', 'main=canoe left=fish right=man ground=water wave'],
  ['gemini-v2', 'yuan-ri', '元日', 'sky=fireworks main=firecracker left=house right=sake'],
  ['gemini', 'bochuan-guazhou', '泊船瓜洲', 'sky=full moon back=mountain main=sailboat left=seedling ground=water wave'],
  ['gemini-v3', 'shu-huyin-xiansheng-bi', '书湖阴先生壁', 'back=mountain main=house left=cherry blossom right=seedling ground=water wave'],
  ['gemini', 'liuyue-ershiqiri-wanghulou-zuishu', '六月二十七日望湖楼醉书', 'sky=cloud with rain sky2=wind face main=canoe left=droplet ground=water wave'],
  ['gemini', 'yin-hushang-chuqing-houyu', '饮湖上初晴后雨', 'sky=sun behind rain cloud back=mountain main=woman ground=water wave'],
  ['gemini', 'huichong-chunjiang-wanjing', '惠崇春江晚景', 'main=duck left=cherry blossom right=blowfish ground=water wave'],
  ['gemini-v3', 'ti-xilin-bi', '题西林壁', 'sky=cloud back=mountain left=snow-capped mountain right=person walking'],
  ['gemini', 'xiari-jueju', '夏日绝句', 'sky=sun main=crossed swords left=horse ground=water wave'],
  ['gemini', 'shi-er', '示儿', 'main=old man left=scroll right=child'],
  ['gemini-v3', 'qiuye-jiangxiao-chu-limen', '秋夜将晓出篱门迎凉有感', 'sky=crescent moon back=mountain main=person walking ground=water wave'],
  ['gemini', 'sishi-tianyuan-zaxing', '四时田园杂兴', 'sky=sun main=farmer left=child right=melon'],
  ['gemini-v3', 'xiao-chi', '小池', 'sky=sun main=lotus ground=water wave'],
  ['gemini', 'xiao-chu-jingci-si-song-linzifang', '晓出净慈寺送林子方', 'sky=sun main=lotus left=lotus right=lotus ground=water wave'],
  ['gemini', 'chun-ri', '春日', 'sky=wind face main=blossom left=tulip right=cherry blossom ground=hibiscus'],
  ['gemini', 'ti-linan-di', '题临安邸', 'back=mountain main=classical building right=sake ground=water wave'],
  ['gemini', 'you-yuan-bu-zhi', '游园不值', 'main=door left=cherry blossom right=brick'],
  ['gemini', 'xiangcun-siyue', '乡村四月', 'sky=cloud with rain back=mountain main=farmer left=seedling right=bird'],
  ['gemini', 'mo-mei', '墨梅', 'main=cherry blossom left=paintbrush right=blossom'],
  ['gemini', 'shihui-yin', '石灰吟', 'back=mountain main=rock left=fire right=pick'],
  ['gemini', 'zhu-shi', '竹石', 'sky=wind face back=mountain main=rock'],
  ['gemini', 'suo-jian', '所见', 'back=deciduous tree main=water buffalo right=child'],
  ['gemini', 'cun-ju', '村居', 'sky=kite sky2=bird main=child left=deciduous tree ground=herb'],
  ['gemini', 'jihai-zashi', '己亥杂诗', 'sky=sunset main=wilted flower left=seedling right=horse'],
  ['gemini-v3', 'qibu-shi', '七步诗', 'main=pot of food left=beans right=fire'],
  ['gemini', 'guan-shu-you-gan', '观书有感', 'sky=sun sky2=cloud main=open book ground=water wave'],
];

const cat = loadCatalogue();
const bySlug = new Map();
for (const e of cat.values()) if (!e.skintone && !bySlug.has(slugOf(e.annotation))) bySlug.set(slugOf(e.annotation), e.hexcode);
const hex = (name) => {
  const h = bySlug.get(slugOf(name));
  if (!h) throw new Error(`no OpenMoji picture named "${name}"`);
  return h;
};
const round = (v) => Number(v.toFixed(3));
const item = (name, x, y, s, m) => `${hex(name)}@${round(x)},${round(y)},${round(s)}${m ? ',m' : ''}`;
const namesOf = (scene) => scene.split(' ').filter(Boolean).map((it) => annotationOf(it.split('@')[0])).join(', ');

function coloringScene(notes) {
  return [...notes.matchAll(/\s*(.+?)@([\d.]+,[\d.]+,[\d.]+(?:,m)?)/g)].map(([, name, pos]) => {
    const [x, y, s, m] = pos.split(',');
    return item(name, +x, +y, +s, m === 'm');
  }).join(' ');
}
function posterScene(notes) {
  const order = ['sky', 'sky2', 'back', 'main', 'left', 'right', 'ground'];
  const parts = notes.split(/ (?=[a-z0-9]+=)/).map((p) => p.split('='));
  parts.sort((a, b) => order.indexOf(a[0]) - order.indexOf(b[0]));
  const used = new Set(parts.map((p) => p[0]));
  return parts.map(([where, name]) => {
    let [x, y, s] = slot[where];
    if (where === 'main' && !used.has('back')) [y, s] = [0.5, 0.76];
    return item(name, x, y, s, where === 'right' && parts.some((p) => p[0] === 'left' && p[1] === name));
  }).join(' ');
}

const force = process.argv.includes('--force');
const jobs = [
  ['coloring.tsv', ['topic', 'slug', 'zh', 'scene', 'names'], coloring.map(([topic, slug, zh, notes]) => {
    const scene = coloringScene(notes);
    return { topic, slug, zh, scene, names: namesOf(scene) };
  }), 'Colouring pictures: line drawings with white insides, composed from OpenMoji pictures.'],
  ['poems.tsv', ['set', 'slug', 'title', 'scene', 'names'], poems.map(([set, slug, title, notes]) => {
    const scene = posterScene(notes);
    return { set, slug, title, scene, names: namesOf(scene) };
  }), 'Poem posters: a line-drawn scene per poem from pictures that fit its words, drawn below the poem (its text comes from the sheet\'s table).'],
];
for (const [file, header, rows, comment] of jobs) {
  const target = path.join(tablesDir, file);
  if (fs.existsSync(target) && !force) { console.log(`${file} exists (reviewed by hand); use --force to overwrite`); continue; }
  writeTsv(target, header, rows, comment + '\nscene: HEX@x,y,size[,m] (centre as fractions of the canvas, size as a fraction of its width, m = mirrored); empty = none.');
  console.log(`${file}: ${rows.filter((r) => r.scene).length}/${rows.length} with a picture`);
}
