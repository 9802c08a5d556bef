// Chinese foods, each on the plate, bowl or steamer it is served in.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

const plate = (y = 54, rx = 30) => ellipse(36, y, rx, 8, C.white);
const bowl = (fill, top = []) => [...top, path('M8 36h56c0 16-12 26-28 26s-28-10-28-26z', C.white), patch('M12 44h48', 'none'), line('M14 44c12 3 32 3 44 0'), rect(26, 60, 20, 4, C.white, 2)];
const bowlOf = (fill, extra = [], china = C.white) => [ellipse(36, 36, 28, 8, fill), ...extra, path('M8 36c0 16 12 26 28 26s28-10 28-26c-4 6-16 8-28 8s-24-2-28-8z', china), line('M16 48c10 4 30 4 40 0'), rect(26, 60, 20, 4, china, 2)];
const steamer = () => [path('M8 46h56v10c0 4-4 6-8 6h-40c-4 0-8-2-8-6z', C.sand), line('M8 50h56M20 50v12M36 50v12M52 50v12')];
const bun = (x, y, r, fill = C.white, pleats = true) => [path(`M${x - r} ${y}c0-${r * 0.9} ${r * 0.5}-${r * 1.3} ${r}-${r * 1.3}s${r}-${r * 0.4} ${r} ${r * 1.3}c0 ${r * 0.3}-${r * 0.4} ${r * 0.4}-${r} ${r * 0.4}s-${r}-${r * 0.1}-${r}-${r * 0.4}z`, fill), ...(pleats ? [line(`M${x} ${y - r * 1.3}l-${r * 0.4} ${r * 0.7}M${x} ${y - r * 1.3}l${r * 0.4} ${r * 0.7}M${x} ${y - r * 1.3}v${r * 0.8}`)] : [])];

export const drawings = {
  baozi: () => svg(plate(56), ...bun(36, 48, 20, C.cream), spot(30, 38, 2, C.white)),
  xiaolongbao: () => svg(...steamer(), ...bun(36, 42, 18, C.cream), path('M32 14c-2-4 2-6 0-10M40 14c-2-4 2-6 0-10', 'none')),
  mantou: () => svg(plate(58), path('M14 50c0-14 10-24 22-24s22 10 22 24c0 4-10 6-22 6s-22-2-22-6z', C.cream), spot(28, 36, 2.5, C.white)),
  'steamed-bun': () => svg(plate(58), ...bun(36, 48, 20, C.white), spot(36, 34, 3, C.red)),
  shaomai: () => svg(plate(58), path('M20 56l4-30c4-4 20-4 24 0l4 30z', C.cream), ellipse(36, 25, 13, 6, C.gold), spot(32, 24, 2.5, C.orange), spot(40, 25, 2, C.green), line('M28 54l2-24M36 55v-26M44 54l-2-24')),
  wonton: () => svg(...bowlOf(C.tan, [path('M14 34c0-10 8-14 12-10c4-6 12-4 12 4c0 4-4 6-12 6z', C.white), path('M34 34c0-10 8-14 12-10c4-6 12-4 12 4c0 4-4 6-12 6z', C.white), line('M22 26l2 4M42 26l2 4'), spot(30, 35, 1.8, C.green), spot(44, 36, 1.8, C.green)]), path('M50 20l14-14l3 3l-12 14z', C.white)),
  // Sheets clear near-white pixels of festival pictures, so nothing here is pure white.
  tangyuan: () => svg(...bowlOf(C.lblue, [circle(24, 33, 6, C.cream), circle(36, 31, 6, C.pink), circle(48, 33, 6, C.cream)], C.lgrey)),
  'fried-rice': () => svg(...bowlOf(C.yellow, [path('M10 36c0-14 12-22 26-22s26 8 26 22z', C.yellow), ...[[20, 30], [28, 24], [36, 28], [44, 22], [50, 30], [32, 34], [42, 32], [26, 32], [38, 20]].map(([x, y], i) => spot(x, y, 2, [C.green, C.dorange, C.white, C.green, C.dorange, C.white, C.green, C.dred, C.green][i]))])),
  'rice-noodles': () => svg(...bowlOf(C.sand, [path('M16 36c4-6 8-6 10 0s6 6 10 0s8-6 10 0s6 6 10 0', 'none'), spot(22, 33, 2, C.green), spot(48, 32, 2, C.green)]), line('M44 6l-8 30M52 8l-12 28')),
  'braised-pork': () => svg(plate(54), ...[[22, 42], [38, 40], [30, 50], [46, 48]].map(([x, y]) => [rect(x - 8, y - 6, 16, 12, C.dred, 2), line(`M${x - 8} ${y - 1}h16`), patch(`M${x - 7} ${y - 5}h14v3h-14z`, C.cream)]).flat(), circle(54, 50, 2.5, C.green)),
  'century-egg': () => svg(plate(56), ellipse(26, 44, 12, 14, C.dgrey), ellipse(26, 46, 6, 6, C.lime), path('M40 46c0-10 6-16 12-16s12 6 12 16c0 6-6 8-12 8s-12-2-12-8z', C.brown), patch('M44 40c2-2 4-2 6 0M54 42c2-2 4 0 4 2', 'none'), line('M46 40l4 2M54 40l4 3')),
  'egg-tart': () => svg(path('M10 36l6 20h40l6-20z', C.gold), line('M16 40l3 14M24 38l2 16M36 38v16M48 38l-2 16M56 40l-3 14'), ellipse(36, 36, 26, 8, C.gold), ellipse(36, 36, 20, 5, C.yellow), spot(30, 35, 2, C.orange)),
  'pineapple-bun': () => svg(plate(56), path('M10 46c0-14 12-22 26-22s26 8 26 22c0 4-4 6-8 6h-36c-4 0-8-2-8-6z', C.gold), line('M18 32l20 18M28 26l24 22M14 42l10 8M36 24l-20 24M48 28l-22 22M56 36l-14 14')),
  'scallion-pancake': () => svg(ellipse(36, 40, 30, 18, C.gold), path('M36 22v36M10 38l52 4M16 28l40 24M56 28l-40 24', 'none'), ...[[24, 34], [46, 36], [30, 48], [44, 48], [36, 30], [20, 44], [52, 44]].map(([x, y]) => spot(x, y, 1.8, C.green))),
  'sesame-ball': () => svg(plate(58), circle(36, 38, 20, C.gold), ...[[28, 28], [38, 24], [46, 32], [26, 40], [36, 36], [46, 44], [30, 50], [40, 48], [34, 30]].map(([x, y]) => spot(x, y, 1.3, C.white))),
  'spring-roll': () => svg(plate(58), g('rotate(-25 36 40)', rect(12, 30, 48, 18, C.gold, 8), line('M22 31l-4 16M32 31l-4 16M42 31l-4 16M52 31l-4 16'))),
  tofu: () => svg(plate(56), path('M14 34l10-8h34l-10 8z', C.white), path('M14 34h34v18h-34z', C.cream), path('M48 34l10-8v18l-10 8z', C.white), spot(22, 42, 1, C.sand), spot(36, 46, 1, C.sand)),
  niangao: () => svg(plate(58), path('M14 34v14c0 5 10 8 22 8s22-3 22-8v-14z', C.tan), ellipse(36, 34, 22, 8, C.sand), circle(30, 33, 3, C.dred), circle(42, 33, 3, C.dred), spot(36, 30, 1.5, C.white)),
  'peking-duck': () => svg(plate(58, 32), path('M14 48c0-12 10-20 24-20c12 0 20 8 20 16c0 6-6 8-12 8h-26c-4 0-6-1-6-4z', C.dorange), patch('M22 36c4-4 10-6 16-6', 'none'), line('M24 36c4-3 10-5 16-5'), spot(44, 38, 2.5, C.orange), spot(30, 40, 2, C.orange),
    path('M50 36l10-10', 'none'), rect(48, 30, 14, 6, C.dorange, 3), circle(62, 29, 3, C.cream), circle(62, 35, 3, C.cream), path('M12 46l-6 -6l4-2l6 4z', C.dorange), spot(20, 52, 2, C.green)),
  youtiao: () => svg(plate(58), ...[-20, -12].map((r, i) => g(`rotate(${r} 36 40)`, path(`M8 ${38 + i * 8}c6-4 12 4 18 0s12 4 18 0s12 4 18 0v6c-6 4-12-4-18 0s-12-4-18 0s-12-4-18 0z`, C.gold)))),
};
