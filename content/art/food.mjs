// Chinese foods, each on the plate, bowl or steamer it is served in.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

const plate = (y = 54, rx = 30) => ellipse(36, y, rx, 8, C.white);
const bowl = (fill, top = []) => [...top, path('M8 36h56c0 16-12 26-28 26s-28-10-28-26z', C.white), patch('M12 44h48', 'none'), line('M14 44c12 3 32 3 44 0'), rect(26, 60, 20, 4, C.white, 2)];
const bowlOf = (fill, extra = [], china = C.white) => [ellipse(36, 36, 28, 8, fill), ...extra, path('M8 36c0 16 12 26 28 26s28-10 28-26c-4 6-16 8-28 8s-24-2-28-8z', china), line('M16 48c10 4 30 4 40 0'), rect(26, 60, 20, 4, china, 2)];
const steamer = () => [path('M8 46h56v10c0 4-4 6-8 6h-40c-4 0-8-2-8-6z', C.sand), line('M8 50h56M20 50v12M36 50v12M52 50v12')];
const bun = (x, y, r, fill = C.white, pleats = true) => [path(`M${x - r} ${y}c0-${r * 0.9} ${r * 0.5}-${r * 1.3} ${r}-${r * 1.3}s${r}-${r * 0.4} ${r} ${r * 1.3}c0 ${r * 0.3}-${r * 0.4} ${r * 0.4}-${r} ${r * 0.4}s-${r}-${r * 0.1}-${r}-${r * 0.4}z`, fill), ...(pleats ? [line(`M${x} ${y - r * 1.3}l-${r * 0.4} ${r * 0.7}M${x} ${y - r * 1.3}l${r * 0.4} ${r * 0.7}M${x} ${y - r * 1.3}v${r * 0.8}`)] : [])];

export const drawings = {
  baozi: () => svg(plate(56), ...bun(36, 48, 20, C.cream), spot(30, 38, 2, C.white)),
  xiaolongbao: () => svg(...steamer(), ...bun(22, 44, 11, C.cream), ...bun(50, 44, 11, C.cream), ...bun(36, 40, 12, C.cream), path('M34 12c-2-4 2-6 0-10M40 14c-2-4 2-6 0-10', 'none')),
  mantou: () => svg(plate(56), ellipse(24, 44, 14, 10, C.cream), ellipse(48, 44, 14, 10, C.cream), ellipse(36, 36, 14, 10, C.cream), spot(32, 32, 2, C.white)),
  'steamed-bun': () => svg(...steamer(), ...bun(36, 42, 18, C.cream), spot(36, 30, 2.5, C.red)),
  shaomai: () => svg(plate(56), ...[20, 36, 52].map((x) => [path(`M${x - 8} 50l2-16c2-2 10-2 12 0l2 16z`, C.cream), ellipse(x, 33, 7, 4, C.gold), spot(x, 32, 1.5, C.orange), line(`M${x - 4} 50l1-14M${x + 4} 50l-1-14`)]).flat()),
  wonton: () => svg(...bowlOf(C.gold, [path('M18 34c2-8 8-10 12-6c2-4 8-4 8 2z', C.white), path('M36 34c2-8 8-10 12-6c2-4 8-4 8 2z', C.white), spot(24, 34, 1.5, C.green), spot(46, 34, 1.5, C.green)])),
  // Sheets clear near-white pixels of festival pictures, so nothing here is pure white.
  tangyuan: () => svg(...bowlOf(C.lblue, [circle(24, 33, 6, C.cream), circle(36, 31, 6, C.pink), circle(48, 33, 6, C.cream)], C.lgrey)),
  'fried-rice': () => svg(...bowlOf(C.yellow, [path('M14 36c4-10 40-10 44 0z', C.yellow), ...[[20, 33], [28, 30], [36, 32], [44, 30], [50, 33], [32, 34], [40, 34]].map(([x, y], i) => spot(x, y, 1.8, [C.green, C.dorange, C.white, C.green, C.dorange, C.white, C.green][i]))])),
  'rice-noodles': () => svg(...bowlOf(C.sand, [path('M16 36c4-6 8-6 10 0s6 6 10 0s8-6 10 0s6 6 10 0', 'none'), spot(22, 33, 2, C.green), spot(48, 32, 2, C.green)]), line('M44 6l-8 30M52 8l-12 28')),
  'braised-pork': () => svg(plate(54), ...[[22, 42], [38, 40], [30, 50], [46, 48]].map(([x, y]) => [rect(x - 8, y - 6, 16, 12, C.dred, 2), line(`M${x - 8} ${y - 1}h16`), patch(`M${x - 7} ${y - 5}h14v3h-14z`, C.cream)]).flat(), circle(54, 50, 2.5, C.green)),
  'century-egg': () => svg(plate(56), ellipse(26, 44, 12, 14, C.dgrey), ellipse(26, 46, 6, 6, C.lime), path('M40 46c0-10 6-16 12-16s12 6 12 16c0 6-6 8-12 8s-12-2-12-8z', C.brown), patch('M44 40c2-2 4-2 6 0M54 42c2-2 4 0 4 2', 'none'), line('M46 40l4 2M54 40l4 3')),
  'egg-tart': () => svg(path('M10 36l6 20h40l6-20z', C.gold), line('M16 40l3 14M24 38l2 16M36 38v16M48 38l-2 16M56 40l-3 14'), ellipse(36, 36, 26, 8, C.gold), ellipse(36, 36, 20, 5, C.yellow), spot(30, 35, 2, C.orange)),
  'pineapple-bun': () => svg(plate(56), path('M10 46c0-14 12-22 26-22s26 8 26 22c0 4-4 6-8 6h-36c-4 0-8-2-8-6z', C.gold), line('M18 32l20 18M28 26l24 22M14 42l10 8M36 24l-20 24M48 28l-22 22M56 36l-14 14')),
  'scallion-pancake': () => svg(ellipse(36, 40, 30, 18, C.gold), path('M36 22v36M10 38l52 4M16 28l40 24M56 28l-40 24', 'none'), ...[[24, 34], [46, 36], [30, 48], [44, 48], [36, 30], [20, 44], [52, 44]].map(([x, y]) => spot(x, y, 1.8, C.green))),
  'sesame-ball': () => svg(plate(58), ...[[24, 44], [48, 44], [36, 34]].map(([x, y]) => [circle(x, y, 12, C.gold), ...around(x, y, 7, 7).map(([u, v]) => spot(u, v, 1, C.white)), spot(x, y, 1, C.white)]).flat()),
  'spring-roll': () => svg(plate(56), ...[[-16, 28], [16, 44]].map(([r, x]) => g(`rotate(${r} ${x} 40)`, rect(x - 8, 20, 16, 36, C.gold, 7), line(`M${x - 6} 28l12 4M${x - 6} 38l12 4M${x - 6} 48l12 4`)))),
  tofu: () => svg(plate(56), path('M14 34l10-8h34l-10 8z', C.white), path('M14 34h34v18h-34z', C.cream), path('M48 34l10-8v18l-10 8z', C.white), spot(22, 42, 1, C.sand), spot(36, 46, 1, C.sand)),
  niangao: () => svg(plate(56), ...[[20, 40], [36, 44], [52, 40]].map(([x, y]) => [ellipse(x, y, 8, 10, C.white), ellipse(x, y, 4, 5, C.cream)]).flat(), spot(28, 52, 2.5, C.green), spot(44, 52, 2.5, C.dred)),
  'peking-duck': () => svg(plate(58, 32), path('M12 50c0-14 12-24 28-24c10 0 20 6 22 16c2 6-2 10-8 10h-36c-4 0-6-1-6-2z', C.dorange), patch('M20 40c6-6 18-8 28-4', 'none'), line('M24 38c6-4 16-4 24 0'),
    path('M56 36c4-6 6-12 4-16c-2 0-4 2-4 6l-2 8z', C.white), path('M12 48c-4 0-6 2-6 4s2 2 6 0z', C.white), spot(30, 36, 2, C.gold)),
  youtiao: () => svg(plate(58), ...[-20, -12].map((r, i) => g(`rotate(${r} 36 40)`, path(`M8 ${38 + i * 8}c6-4 12 4 18 0s12 4 18 0s12 4 18 0v6c-6 4-12-4-18 0s-12-4-18 0s-12-4-18 0z`, C.gold)))),
};
