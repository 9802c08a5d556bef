// Vegetables: each one as it lies in the market, so that leafy kinds can be told apart by shape.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, around, spot, patch } from './style.mjs';

const leafBlade = (x, y, len, w, rot, fill) => g(`rotate(${rot} ${x} ${y})`, path(`M${x} ${y}c${w} -${len * 0.3} ${w} -${len * 0.8} 0 -${len}c-${w} ${len * 0.2} -${w} ${len * 0.7} 0 ${len}z`, fill), line(`M${x} ${y}v-${len * 0.85}`));
const stalk = (x, y, h, w, fill, rot = 0) => g(`rotate(${rot} ${x} ${y})`, rect(x - w / 2, y - h, w, h, fill, w / 2));

// A long vegetable lying slantwise: body path along a gentle curve.
const long = (fill, w, extra = [], rot = -35, len = 52) =>
  svg(g(`rotate(${rot} 36 36)`, rect(36 - len / 2, 36 - w / 2, len, w, fill, w / 2), ...extra));

export const drawings = {
  asparagus: () => svg(...[-12, -4, 4, 12].map((dx, i) => g(`rotate(${dx} 36 64)`, rect(33, 14 + (i % 2) * 4, 6, 48, C.lime, 3), path(`M33 ${22 + (i % 2) * 4}c1-6 2-8 3-10c1 2 2 4 3 10z`, C.green), line(`M34 ${34 + (i % 2) * 4}l2 2M38 ${44 + (i % 2) * 4}l-2 2`))), rect(22, 48, 28, 6, C.dred, 2)),
  'bamboo-shoot': () => svg(path('M36 8c8 10 18 24 18 40c0 8-8 14-18 14s-18-6-18-14c0-16 10-30 18-40z', C.sand), path('M36 8c4 12 8 28 18 40c-4 4-10 4-14 0c-2-10-4-24-4-40z', C.brown), path('M18 48c6 2 12 0 18-8c-4 10-12 14-16 12z', C.brown), rect(22, 56, 28, 6, C.cream, 3)),
  'bitter-melon': () => long(C.lime, 18, [...[24, 30, 36, 42, 48].flatMap((x) => [spot(x, 32, 1.8, C.green), spot(x + 3, 39, 1.8, C.green)]), line('M12 36c-3 0-5-2-6-4')], -35, 50),
  cauliflower: () => svg(path('M12 40c4 10 12 18 24 18s20-8 24-18c-6 6-14 8-24 8s-18-2-24-8z', C.green), ...[[24, 38], [33, 34], [42, 34], [50, 38], [28, 44], [38, 42], [46, 44], [30, 28], [40, 26]].map(([x, y]) => circle(x, y, 7, C.cream)), path('M12 40c2 8 6 12 10 14l-4-12z', C.lime), path('M60 40c-2 8-6 12-10 14l4-12z', C.lime)),
  celery: () => svg(...[-10, 0, 10].map((r) => g(`rotate(${r} 36 64)`, path('M32 64v-36c0-2 8-2 8 0v36z', C.lime), line('M34 60v-30M38 60v-30'))), ...[[26, 20], [36, 14], [46, 20]].map(([x, y]) => circle(x, y, 7, C.green))),
  fennel: () => svg(line('M30 32l-6-22M36 30v-22M42 32l6-22'), ...[[24, 10], [36, 8], [48, 10], [27, 18], [45, 18]].map(([x, y]) => circle(x, y, 3, C.green)), path('M20 50c0-12 8-20 16-20s16 8 16 20c0 8-8 12-16 12s-16-4-16-12z', C.mint), line('M30 34c-3 8-3 18 0 26M42 34c3 8 3 18 0 26')),
  'green-bean': () => svg(...[[-40, 0], [-30, 8], [-50, -8]].map(([r, dx]) => g(`translate(${dx} 0) rotate(${r} 36 36)`, path('M10 36c8-6 44-6 52 0c-8 6-44 6-52 0z', C.green), line('M10 36c-2 0-3-1-4-2'), spot(24, 36, 1.5, C.lime), spot(36, 36, 1.5, C.lime), spot(48, 36, 1.5, C.lime)))),
  leek: () => svg(g('rotate(-35 36 36)', rect(6, 30, 30, 12, C.white, 3), rect(32, 30, 16, 12, C.lime), path('M46 30l18-8l-4 10l8 2l-8 6l4 8l-18-6z', C.green), line('M6 34h-3M6 38h-4'))),
  loofah: () => svg(path('M8 16c4-4 10-2 14 4c8 12 20 26 38 32c6 2 6 10-2 10c-22 0-40-18-50-34c-2-4-2-8 0-12z', C.lime), line('M14 20c8 14 22 30 44 36M12 26c8 14 20 26 38 32'), path('M8 16c-2-4-6-4-6-2c0 3 2 5 5 5z', C.green), line('M60 60l6 4')),
  'lotus-root': () => svg(circle(36, 36, 24, C.cream), circle(36, 36, 4, C.sand), ...around(36, 36, 13, 7).map(([x, y]) => circle(x, y, 4.5, C.sand)), spot(36, 16, 1, C.brown)),
  'napa-cabbage': () => svg(g('rotate(-20 36 40)', path('M22 66c-4-20-4-40 4-56c6-4 14-4 20 0c8 16 8 36 4 56z', C.cream), path('M26 10c6-4 14-4 20 0c4 8 6 16 6 24c-6 2-26 2-32 0c0-8 2-16 6-24z', C.lime), line('M36 34v30M30 36c-2 10-2 20 0 28M42 36c2 10 2 20 0 28'), path('M24 34c4 4 8 4 12 0c4 4 8 4 12 0', 'none'))),
  okra: () => svg(...[[-25, -8], [15, 10]].map(([r, dx]) => g(`translate(${dx} 0) rotate(${r} 36 36)`, path('M31 16c0-6 10-6 10 0l-2 40c-1 6-5 6-6 0z', C.green), line('M36 16v42'), rect(33, 8, 6, 8, C.lime, 2)))),
  'pumpkin-veg': () => svg(ellipse(22, 42, 12, 18, C.dorange), ellipse(50, 42, 12, 18, C.dorange), ellipse(36, 42, 13, 20, C.orange), path('M34 22c0-6 2-10 6-12l2 2c-3 2-4 6-4 10z', C.green)),
  scallion: () => svg(...[-8, 0, 8].map((r) => g(`rotate(${r} 36 66)`, rect(33, 30, 6, 30, C.white, 2), path('M33 32c-1-10 0-20 2-26c2 6 3 16 4 26z', C.green))), line('M30 62l-4 6M36 62v6M42 62l4 6')),
  spinach: () => svg(leafBlade(30, 62, 44, 14, -22, C.green), leafBlade(42, 62, 44, 14, 22, C.green), leafBlade(36, 62, 50, 14, 0, C.green), rect(30, 58, 12, 8, C.rose, 3)),
  'water-spinach': () => svg(...[-30, -12, 8, 26].map((r, i) => g(`rotate(${r} 36 66)`, line('M36 66v-40'), path(`M36 ${30 - (i % 2) * 4}c6-6 6-14 0-20c-6 6-6 14 0 20z`, C.green))), ...[[26, 48, -40], [46, 46, 40]].map(([x, y, r]) => g(`rotate(${r} ${x} ${y})`, path(`M${x} ${y}c4-4 4-10 0-14c-4 4-4 10 0 14z`, C.lime)))),
  taro: () => svg(path('M36 62c-12 0-18-8-18-20s10-22 18-28c8 6 18 16 18 28s-6 20-18 20z', C.brown), line('M22 34c8 2 20 2 28 0M19 44c10 2 24 2 34 0M22 54c8 2 20 2 28 0'), path('M36 14c-2-4-2-6 0-8c2 2 4 4 2 8z', C.rose)),
  'water-chestnut': () => svg(path('M36 22c14 0 24 8 24 20s-10 18-24 18s-24-6-24-18s10-20 24-20z', C.dbrown), path('M36 22c-2-6-2-10 0-14c4 2 4 8 2 14z', C.brown), line('M14 44c12-4 32-4 44 0M16 52c12-3 28-3 40 0'), spot(28, 32, 2, C.brown)),
  'white-radish': () => svg(g('rotate(-30 36 40)', path('M28 22h16v30c0 8-4 14-8 16c-4-2-8-8-8-16z', C.white), line('M32 38h4M38 48h3'), path('M28 22c-4-6-4-12 0-16c4 2 6 8 6 16z', C.green), path('M44 22c4-6 4-12 0-16c-4 2-6 8-6 16z', C.green), path('M34 22c0-8 2-14 2-18c2 4 2 10 2 18z', C.lime))),
  'winter-melon': () => svg(ellipse(36, 40, 28, 18, C.green, -15), patch('M14 46c8 8 30 10 44-4c-8 12-32 14-44 4z', C.mint), ...[[24, 36], [36, 32], [48, 36], [30, 44], [44, 44]].map(([x, y]) => spot(x, y, 1.4, C.white)), line('M10 48c-2 0-4 1-5 3')),
  yam: () => svg(g('rotate(-25 36 36)', path('M10 36c0-6 8-10 26-10s26 4 26 10s-8 10-26 10s-26-4-26-10z', C.tan), line('M20 30c2 2 2 10 0 12M34 28c2 3 2 14 0 16M48 29c2 2 2 12 0 14'), ...[[16, 34], [28, 40], [42, 34], [54, 38]].map(([x, y]) => line(`M${x} ${y}l-2-2`)))),
  zucchini: () => long(C.green, 14, [patch('M16 33h30v2h-30zM16 38h30v2h-30z', C.lime), rect(8, 32, 6, 8, C.lime, 2), path('M60 36l8-8c2 4 2 12 0 16z', C.yellow), line('M60 36l6-4M60 36l6 4')], -35, 44),
  // Leafy kinds that once shared one picture, each with its own shape.
  cabbage: () => svg(circle(36, 40, 22, C.lime), path('M20 34c6-10 26-10 32 0c-4 6-28 6-32 0z', C.mint), line('M36 22v36M36 40c-8-6-12-6-16-4M36 46c8-6 12-6 16-4'), path('M14 40c0 12 8 20 22 20c-10-4-16-12-16-22z', C.green), path('M58 40c0 12-8 20-22 20c10-4 16-12 16-22z', C.green)),
  kale: () => svg(g('rotate(-15 36 62)', path('M36 64c-10-6-18-18-16-34c-4-2-4-6 0-8c0-4 4-6 6-4c2-4 6-6 10-4c4-2 8 0 10 4c2-2 6 0 6 4c4 2 4 6 0 8c2 16-6 28-16 34z', C.green), line('M36 64v-44M36 34l-8-6M36 42l9-7M36 50l-8-6'))),
  lettuce: () => svg(path('M10 44c0-10 8-18 14-18c2-6 8-10 12-10s10 4 12 10c6 0 14 8 14 18c0 10-10 18-26 18s-26-8-26-18z', C.lime), path('M10 44c4 4 8 4 10 0c4 4 8 4 10 0c4 4 8 4 12 0c4 4 8 4 10 0c4 4 8 4 10 0', 'none'), line('M36 24v36M26 30c4 8 6 16 6 26M46 30c-4 8-6 16-6 26')),
  'bok-choy': () => svg(...[-16, 0, 16].map((r) => g(`rotate(${r} 36 64)`, path('M32 64c-2-10-2-20 0-28h8c2 8 2 18 0 28z', C.white), path('M36 38c-10 0-12-10-10-20c2-8 8-12 10-12s8 4 10 12c2 10 0 20-10 20z', C.green), line('M36 38v-28')))),
  'cherry-radish': () => svg(circle(36, 44, 16, C.dred), line('M36 60v8'), path('M36 28c-6-8-14-12-18-10c0 6 8 12 18 10z', C.green), path('M36 28c6-8 14-12 18-10c0 6-8 12-18 10z', C.green), spot(30, 40, 3, C.rose)),
  turnip: () => svg(path('M36 22c14 0 20 10 20 20c0 10-10 16-20 20c-10-4-20-10-20-20c0-10 6-20 20-20z', C.white), patch('M17 36c6-10 32-10 38 0c-2-8-10-14-19-14s-17 6-19 14z', C.lpurple), path('M16.5 36c6-9 33-9 39 0', 'none'), line('M36 62v6'), path('M36 22c-4-8-10-14-16-12c0 6 8 12 16 12z', C.green), path('M36 22c4-8 10-14 16-12c0 6-8 12-16 12z', C.green)),
  edamame: () => svg(g('rotate(-30 36 36)', path('M8 36c0-8 6-10 12-8c4-4 10-4 14 0c4-4 10-4 14 0c6-2 12 0 12 8s-6 10-12 8c-4 4-10 4-14 0c-4 4-10 4-14 0c-6 2-12 0-12-8z', C.lime), ...[20, 34, 48].map((x) => spot(x, 36, 2, C.green)), line('M60 36h6'))),
};
