// The measure-word cards' own pictures: what the phrase says, a box of something, a bunch of
// something, the thing itself where the pack had only a neighbour of it.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch } from './style.mjs';

// An open box seen from the front: its back wall, the things inside showing over the rim, its front.
const box = (wall, front, band, things) => svg(path('M6 32l6-14h48l6 14z', wall), ...things, rect(6, 32, 60, 32, front, 2), rect(6, 42, 60, 8, band));

const cookie = (x, y) => [circle(x, y, 8, C.tan), dot(x - 3, y - 2, 1.2), dot(x + 2, y - 4, 1.2), dot(x + 3, y + 1, 1.2)];
const mooncake = (x, y) => [circle(x, y, 9, C.gold), circle(x, y, 5, 'none'), line(`M${x - 5} ${y}h10M${x} ${y - 5}v10`)];
const sushi = (x, y) => [rect(x - 8, y - 2, 16, 9, C.white, 3), path(`M${x - 9} ${y}c0-5 4-7 9-7s9 2 9 7z`, C.orange), rect(x - 2, y - 6, 4, 13, C.dgrey)];
const dumpling = (x, y) => [path(`M${x - 10} ${y + 5}c0-10 6-14 10-14s10 4 10 14z`, C.white), line(`M${x - 4} ${y - 6}l2 4M${x} ${y - 8}v5M${x + 4} ${y - 6}l-2 4`)];
const chocolate = (x, y) => [rect(x - 7, y - 7, 14, 14, C.dbrown, 3), path(`M${x - 3} ${y}c2-3 4 3 6 0`, 'none')];
const row = (make, ys = [26, 22, 26]) => [18, 36, 54].flatMap((x, i) => make(x, ys[i]));

// A key hanging from the ring at (36, 14): its bow, shaft and bit.
const key = (angle, metal) => g(`rotate(${angle} 36 14)`, path('M33.5 28h5v28l-2.5 4l-2.5-4z', metal), rect(38.5, 44, 6, 4, metal), rect(38.5, 51, 5, 3, metal), circle(36, 28, 7, metal), circle(36, 28, 2.5, C.white));

export const drawings = {
  'box-of-cookies': () => box(C.dbrown, C.orange, C.red, row(cookie)),
  'box-of-mooncakes': () => box(C.dred, C.red, C.gold, row(mooncake, [24, 22, 24])),
  'box-of-sushi': () => box(C.dgrey, C.dgrey, C.red, row(sushi, [24, 24, 24])),
  'box-of-dumplings': () => box(C.brown, C.sand, C.green, row(dumpling, [26, 24, 26])),
  'box-of-chocolates': () => box(C.dbrown, C.gold, C.dred, row(chocolate, [25, 24, 25])),
  'bunch-of-keys': () => svg(key(35, C.gold), key(0, C.lgrey), key(-35, C.blue), circle(36, 14, 9, 'none')),
  lavender: () => svg(...[[-18, C.purple], [0, C.lpurple], [18, C.purple]].map(([a, c]) => g(`rotate(${a} 36 64)`, line('M36 64v-40'), ...[10, 16, 22, 28].flatMap((y) => [ellipse(33, y, 3, 4, c), ellipse(39, y, 3, 4, c)]), ellipse(36, 6, 3, 4, c))), path('M28 50h16l-2 6h-12z', C.yellow), path('M22 60c4-4 8-6 14-6c-4 4-8 6-14 6z', C.green), path('M50 60c-4-4-8-6-14-6c4 4 8 6 14 6z', C.green)),
  shampoo: () => svg(rect(32, 4, 14, 4, C.dgrey, 1), rect(22, 6, 12, 4, C.dgrey, 1), rect(34, 8, 8, 8, C.white, 1), path('M20 16h36c4 0 6 4 6 8v36c0 4-2 6-6 6h-36c-4 0-6-2-6-6v-36c0-4 2-8 6-8z', C.lblue), rect(22, 30, 32, 20, C.white, 3), circle(32, 38, 4, C.lblue), circle(42, 42, 3, C.lblue), circle(38, 35, 2, C.lblue), circle(8, 22, 4, C.white), circle(64, 12, 3, C.white), circle(10, 34, 2.5, C.white)),
  pearl: () => svg(path('M8 38c0-14 12-24 28-24s28 10 28 24z', C.pink), line('M36 38l-18-16M36 38l-6-20M36 38l6-20M36 38l18-16'), path('M6 40h60c-2 12-14 22-30 22s-28-10-30-22z', C.rose), circle(36, 40, 10, C.white), spot(32, 36, 2.5, C.lgrey), patch('M31 44c3 3 8 3 11 0c-2 4-9 4-11 0z', C.lgrey)),
  'rice-grains': () => svg(ellipse(36, 46, 30, 10, C.lblue), ...[[22, 42, -30], [36, 46, 10], [50, 42, 40], [30, 34, 70], [44, 32, -60]].map(([x, y, a]) => ellipse(x, y, 4, 8, C.white, a)), spot(22, 40, 1, C.lgrey), spot(36, 44, 1, C.lgrey)),
  'oil-painting': () => svg(line('M36 6v6M20 66l8-22M52 66l-8-22M36 66v-22'), rect(10, 12, 52, 34, C.gold, 1), rect(15, 16, 42, 26, C.lblue), patch('M15 42v-10c8-6 14-6 20 0c6-8 14-8 22 0v10z', C.green), circle(46, 24, 4, C.yellow), patch('M18 38c2-2 4-2 6 0M38 36c2-2 4-2 6 0', C.lime), rect(15, 16, 42, 26, 'none'), rect(16, 46, 40, 4, C.brown, 1)),
  classroom: () => svg(rect(8, 6, 56, 30, C.brown, 2), rect(12, 10, 48, 22, C.green), patch('M16 16h12v2h-12zM16 22h18v2h-18zM40 16l4 6l6-8v2l-6 8l-4-6z', C.white), rect(12, 10, 48, 22, 'none'), rect(30, 36, 12, 2, C.white), ...[14, 42].flatMap((x) => [rect(x, 48, 16, 4, C.sand, 1), line(`M${x + 2} 52v12M${x + 14} 52v12`), rect(x + 4, 40, 8, 7, C.red, 1)])),
  office: () => svg(rect(26, 10, 30, 22, C.dgrey, 2), rect(29, 13, 24, 16, C.lblue), rect(38, 32, 6, 6, C.dgrey), rect(30, 38, 22, 3, C.dgrey, 1), rect(4, 42, 64, 5, C.brown, 1), line('M8 47v17M64 47v17'), rect(48, 47, 14, 12, C.sand, 1), line('M48 53h14'), rect(8, 34, 14, 8, C.white, 1), line('M10 37h10M10 39.5h6'), circle(16, 26, 6, C.green), rect(13, 30, 6, 4, C.orange, 1)),
};
