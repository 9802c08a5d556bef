// Fruits: whole fruits in front view, with a cut half where the inside is what a child knows.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, around, spot } from './style.mjs';

const leaf = (x, y, rot = -30, fill = C.green) => g(`rotate(${rot} ${x} ${y})`, path(`M${x} ${y}c4-5 11-5 14 0c-3 5-10 5-14 0z`, fill));
const stem = (x, y, h = 6) => line(`M${x} ${y}c0-${h / 2} 1-${h} 3-${h}`);

// A round fruit with a stem and a leaf, a little highlight, and optional speckles.
function round({ fill, rx = 22, ry = 21, cy = 40, leafFill = C.green, speckle = null, crease = false, top = 'stem' }) {
  const items = [ellipse(36, cy, rx, ry, fill)];
  if (crease) items.push(line(`M36 ${cy - ry + 2}c-5 8-5 ${ry * 2 - 10} 0 ${ry * 2 - 4}`));
  if (speckle) for (const [x, y] of speckle) items.push(circle(x, y, 0.6, C.black));
  items.push(path(`M${36 - rx * 0.55} ${cy - ry * 0.35}c1-4 4-7 8-8`, 'none'));
  if (top === 'stem') items.push(stem(36, cy - ry + 1), leaf(38, cy - ry - 3, -25, leafFill));
  return items;
}

const seeds = (pts, r = 1.1) => pts.map(([x, y]) => dot(x, y, r));

function berryCluster(fill, pts, r, top = true) {
  const items = pts.map(([x, y]) => circle(x, y, r, fill));
  if (top) items.push(path('M28 20c2-6 6-8 8-8c2 0 6 2 8 8c-3-1-5-1-8 2c-3-3-5-3-8-2z', C.green));
  return items;
}
const bumpy = (cx, cy, cols, rows, r, fill) => {
  const pts = [];
  for (let j = 0; j < rows; j += 1) {
    const k = cols - Math.abs(j - (rows - 1) / 2) * 1.2;
    for (let i = 0; i < Math.round(k); i += 1) pts.push([cx + (i - (Math.round(k) - 1) / 2) * r * 1.7, cy + (j - (rows - 1) / 2) * r * 1.6]);
  }
  return pts.map(([x, y]) => circle(x, y, r, fill));
};

export const drawings = {
  apricot: () => svg(round({ fill: C.orange, rx: 21, ry: 20, crease: true }), ellipse(46, 44, 4, 6, C.dorange, 20)),
  plum: () => svg(round({ fill: C.purple, rx: 20, ry: 22, crease: true }), path('M24 34c1-4 3-6 6-7', 'none')),
  persimmon: () => svg(ellipse(36, 42, 24, 19, C.dorange), path('M24 28l6 2l6-4l6 4l6-2l-3 5l-9 2l-9-2z', C.green), rect(34.5, 20, 3, 7, C.dbrown, 1)),
  kumquat: () => svg(ellipse(36, 42, 16, 20, C.orange), leaf(36, 22, -40), leaf(38, 21, -140), ...[[30, 40], [40, 48], [42, 36]].map(([x, y]) => circle(x, y, 0.6, C.black)), path('M26 36c1-4 3-6 6-8', 'none')),
  longan: () => svg(line('M36 10v10M36 16l-10 10M36 16l10 10M36 20v6'), bumpy(36, 40, 3, 3, 8, C.sand), seeds([[30, 38], [42, 44], [36, 50]], 0.6)),
  lychee: () => svg(line('M36 8c-1 4-1 8 0 12'), leaf(36, 12, -20), circle(36, 42, 20, C.dred), ...[[28, 34], [36, 30], [44, 34], [24, 44], [32, 42], [40, 42], [48, 44], [28, 52], [36, 52], [44, 52]].map(([x, y]) => spot(x, y, 2, C.red)), line('M27 37l3-3M35 33l3-3M43 37l3-3M23 47l3-3M31 45l3-3M39 45l3-3M47 47l3-3M27 55l3-3M35 55l3-3M43 55l3-3')),
  loquat: () => svg(path('M36 18c12 0 18 10 18 22c0 12-8 20-18 20s-18-8-18-20c0-12 6-22 18-22z', C.gold), stem(36, 20, 8), leaf(37, 13, -15, C.green), dot(36, 58, 1.2), path('M24 34c1-4 3-6 6-8', 'none')),
  jujube: () => svg(ellipse(36, 40, 16, 22, C.dred), path('M28 50c-4-6-4-16 0-22', C.yellow.replace('FCEA2B', 'FCEA2B')), stem(36, 18, 5), leaf(38, 14, -25)),
  mangosteen: () => svg(circle(36, 42, 20, C.purple), path('M24 25l5 4l7-5l7 5l5-4l-2 7l-10 2l-10-2z', C.green), rect(34.5, 16, 3, 8, C.dbrown, 1), path('M30 58l2-3l2 3l2-3l2 3l2-3', 'none')),
  rambutan: () => svg(circle(36, 40, 18, C.red), ...around(36, 40, 18, 16).map(([x, y], i) => line(`M${x} ${y}q${(x - 36) * 0.45 + 2} ${(y - 40) * 0.45 - 2} ${(x - 36) * 0.35 + (i % 2 ? 3 : -3)} ${(y - 40) * 0.4}`)),
    circle(36, 40, 18, C.red), path('M27 34c2-4 5-6 9-6', 'none')),
  'custard-apple': () => svg(path('M36 14c14 0 22 12 22 26c0 12-10 20-22 20s-22-8-22-20c0-14 8-26 22-26z', C.lime),
    line('M24 30c4 2 8 2 12 0c4 2 8 2 12 0M18 42c4 2 8 2 12 0c4 2 8 2 12 0c4 2 8 2 12 0M22 53c4 2 8 2 14 0c4 2 8 2 14 0'), line('M30 22c2 2 4 2 6 0c2 2 4 2 6 0M30 30v12M42 30v12M24 42v10M36 42v12M48 42v10'), rect(34.5, 10, 3, 6, C.dbrown, 1)),
  guava: () => svg(path('M36 12c12 0 20 10 20 24c0 14-8 24-20 24s-20-10-20-24c0-14 8-24 20-24z', C.lime), ellipse(46, 44, 14, 16, C.pink),
    ellipse(46, 44, 9, 10, C.rose), seeds([[43, 41], [49, 41], [46, 47], [42, 47], [50, 47]], 0.8), stem(30, 13, 5)),
  fig: () => svg(path('M36 12c3 0 4 4 6 8c6 6 14 12 14 24c0 10-9 16-20 16s-20-6-20-16c0-12 8-18 14-24c2-4 3-8 6-8z', C.purple),
    path('M22 46c0-8 6-14 14-14s14 6 14 14c0 6-6 10-14 10s-14-4-14-10z', C.red), ...[[30, 42], [36, 38], [42, 42], [33, 48], [40, 48], [36, 44]].map(([x, y]) => circle(x, y, 1, C.yellow)), rect(34.5, 8, 3, 5, C.green, 1)),
  'dragon-fruit': () => svg(path('M36 10c14 2 24 14 24 28c0 12-10 22-24 22s-24-10-24-22c0-14 10-26 24-28z', C.rose),
    ...[[22, 24, -50], [48, 22, 40], [14, 40, -80], [58, 38, 80], [22, 54, -130], [50, 56, 130], [36, 10, 0]].map(([x, y, r]) => g(`rotate(${r} ${x} ${y})`, path(`M${x - 4} ${y + 4}c2-6 3-8 4-10c1 2 2 4 4 10z`, C.lime))),
    ellipse(36, 40, 14, 12, C.white), seeds([[30, 36], [36, 34], [42, 36], [28, 42], [34, 40], [40, 42], [44, 44], [32, 46], [38, 47]], 0.8)),
  'passion-fruit': () => svg(circle(36, 38, 22, C.purple), circle(36, 38, 16, C.gold), ...around(36, 38, 9, 8).map(([x, y]) => dot(x, y, 1.4)), dot(36, 38, 1.4),
    circle(32, 32, 2, 'none')),
  papaya: () => svg(path('M36 10c10 0 16 6 18 16c2 10 4 18 4 24c0 8-10 12-22 12s-22-4-22-12c0-6 2-14 4-24c2-10 8-16 18-16z', C.dorange),
    path('M36 24c4 0 8 4 8 10c0 6-2 16-8 16s-8-10-8-16c0-6 4-10 8-10z', C.gold), ...[[36, 30], [34, 36], [38, 36], [36, 42], [34, 46], [38, 46]].map(([x, y]) => dot(x, y, 1.5)), path('M18 44c-2 4-2 8 0 10', 'none')),
  pomelo: () => svg(path('M36 10c8 0 12 6 16 12c5 6 8 12 8 20c0 12-10 20-24 20s-24-8-24-20c0-8 3-14 8-20c4-6 8-12 16-12z', C.lime), rect(34.5, 6, 3, 6, C.dbrown, 1), leaf(38, 8, -20), path('M20 40c0-6 2-10 6-14', 'none'), ...[[44, 30], [48, 44], [36, 50], [28, 46]].map(([x, y]) => circle(x, y, 0.5, C.black))),
  durian: () => svg(ellipse(36, 40, 22, 20, C.lime), ...around(36, 40, 21, 18).map(([x, y]) => poly([[x - 2.5, y], [x + (x - 36) * 0.18, y + (y - 40) * 0.18], [x + 2.5, y]], C.green)), ellipse(36, 40, 20, 18, C.lime),
    ...[[28, 32], [36, 30], [44, 32], [24, 40], [32, 40], [40, 40], [48, 40], [28, 48], [36, 50], [44, 48]].map(([x, y]) => path(`M${x - 2} ${y + 1}l2-3l2 3z`, C.green)), rect(34.5, 14, 3, 6, C.dbrown, 1)),
  jackfruit: () => svg(ellipse(36, 40, 18, 24, C.lime), ...Array.from({ length: 5 }, (_, j) => Array.from({ length: 4 }, (_, i) => path(`M${25 + i * 7 + (j % 2) * 3} ${24 + j * 8}l2-2.5l2 2.5z`, C.green))).flat(), path('M34 16c0-4 2-6 4-8', 'none')),
  honeydew: () => svg(circle(36, 40, 22, C.mint), path('M14 40a22 22 0 0 1 44 0', 'none'), ellipse(36, 46, 18, 10, C.lime), ellipse(36, 46, 13, 6, C.mint), seeds([[30, 46], [34, 47], [38, 47], [42, 46]], 0.8), line('M36 18v-6')),
  hawthorn: () => svg(line('M36 6v62'), ...[16, 28, 40, 52].map((y) => circle(36, y, 7.5, C.dred)), ...[16, 28, 40, 52].map((y) => path(`M32 ${y - 3}c1-2 2-2 3-2`, 'none'))),
  mulberry: () => svg(line('M36 8c0 4 0 6 2 10'), bumpy(36, 40, 3, 6, 5, C.purple), leaf(40, 12, -20)),
  raspberry: () => svg(bumpy(36, 42, 4, 5, 5.5, C.red), path('M26 20c3-2 6-2 10 2c4-4 7-4 10-2c-2 4-6 6-10 5c-4 1-8-1-10-5z', C.green)),
  'blackberry-fruit': () => svg(bumpy(36, 42, 4, 5, 5.5, C.dgrey), path('M26 20c3-2 6-2 10 2c4-4 7-4 10-2c-2 4-6 6-10 5c-4 1-8-1-10-5z', C.green)),
  waxberry: () => svg(circle(36, 40, 20, C.dred), ...Array.from({ length: 22 }, (_, i) => around(36, 40, 6 + (i % 3) * 5, 1, i * 53)[0]).map(([x, y]) => spot(x, y, 1.6, C.rose)), stem(36, 20, 6), leaf(40, 14, -20)),
  cranberry: () => svg(circle(26, 44, 11, C.dred), circle(46, 44, 11, C.dred), circle(36, 30, 11, C.red), path('M22 40c1-3 3-4 5-5', 'none'), path('M32 26c1-3 3-4 5-5', 'none'), leaf(44, 20, -30)),
  starfruit: () => svg(poly(around(36, 38, 24, 5).flatMap((p, i) => [p, around(36, 38, 11, 5, -54)[i]]), C.yellow), poly(around(36, 38, 6, 5, -54), C.gold), ...around(36, 38, 4, 5, -90).map(([x, y]) => dot(x, y, 0.9))),
  sugarcane: () => svg(...[[22, -6], [36, 0], [50, 6]].map(([x, r]) => g(`rotate(${r} ${x} 40)`, rect(x - 4.5, 12, 9, 52, C.purple, 2), line(`M${x - 4.5} 26h9M${x - 4.5} 40h9M${x - 4.5} 54h9`))), leaf(38, 12, -60, C.lime), leaf(38, 12, -120, C.lime)),
};
