// Insects from above or from the side, legs as lines, bodies as closed shapes.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

const legs6 = (cx, cy, span = 16, drop = 8) => line(`M${cx - 4} ${cy - 4}l-${span * 0.6} -${drop}M${cx + 4} ${cy - 4}l${span * 0.6} -${drop}M${cx - 5} ${cy}h-${span}M${cx + 5} ${cy}h${span}M${cx - 4} ${cy + 4}l-${span * 0.6} ${drop}M${cx + 4} ${cy + 4}l${span * 0.6} ${drop}`);
const antennae = (x, y, l = 10) => line(`M${x - 2} ${y}c-2-${l / 2}-4-${l * 0.8}-${l * 0.6} -${l}M${x + 2} ${y}c2-${l / 2} 4-${l * 0.8} ${l * 0.6} -${l}`);

function beetle(shell, extra = [], head = C.dgrey) {
  return [legs6(36, 42, 18, 10), circle(36, 20, 7, head), ellipse(36, 42, 15, 18, shell), line('M36 26v34'), ...extra];
}

export const drawings = {
  centipede: () => svg(...Array.from({ length: 9 }, (_, i) => [10 + i * 6, 40 + Math.sin(i * 0.9) * 6]).flatMap(([x, y]) => [line(`M${x} ${y}l-2-9M${x} ${y}l-2 9`)]),
    ...Array.from({ length: 9 }, (_, i) => [10 + i * 6, 40 + Math.sin(i * 0.9) * 6]).reverse().map(([x, y], i) => circle(x, y, 4.5, i === 8 ? C.dred : C.dorange)), antennae(8, 34, 8), dot(8, 38, 1)),
  cicada: () => svg(legs6(36, 34, 12, 8), path('M34 30c-10 6-20 22-16 34c6 0 14-16 16-30z', C.lblue), path('M38 30c10 6 20 22 16 34c-6 0-14-16-16-30z', C.lblue), line('M24 52l8-14M48 52l-8-14'),
    ellipse(36, 38, 8, 16, C.dbrown), ellipse(36, 20, 10, 6, C.green), circle(27, 19, 3, C.dred), circle(45, 19, 3, C.dred)),
  'dung-beetle': () => svg(circle(22, 44, 16, C.brown), spot(16, 40, 2, C.dbrown), spot(24, 52, 2, C.dbrown), spot(28, 38, 1.5, C.dbrown), g('rotate(20 50 40)', legs6(50, 40, 12, 8), circle(50, 26, 5, C.dgrey), ellipse(50, 42, 10, 13, C.dgrey), line('M50 30v24'))),
  firefly: () => svg(...around(36, 52, 14, 8).map(([x, y]) => line(`M${36 + (x - 36) * 0.8} ${52 + (y - 52) * 0.8}L${x} ${y}`)), legs6(36, 30, 12, 6), path('M32 22c-10 0-18 10-16 18c8 0 14-8 16-14z', C.lblue), path('M40 22c10 0 18 10 16 18c-8 0-14-8-16-14z', C.lblue),
    circle(36, 16, 5, C.dgrey), ellipse(36, 32, 6, 12, C.dgrey), circle(36, 48, 7, C.yellow), antennae(36, 12, 8)),
  glowworm: () => svg(...around(54, 44, 13, 8).map(([x, y]) => line(`M${54 + (x - 54) * 0.75} ${44 + (y - 44) * 0.75}L${x} ${y}`)), ...[10, 18, 26, 34, 42].map((x, i) => circle(x, 44 - Math.sin(i) * 2, 5.5, C.brown)), circle(52, 44, 7, C.yellow), dot(9, 42, 1.2), line('M6 40l-2-4')),
  locust: () => svg(line('M44 42l10-14l8 22M30 46l-4 12M24 46l-6 10'), path('M14 40c0-6 8-10 20-10s24 2 28 8c-6 6-20 8-30 8s-18-2-18-6z', C.sand), path('M24 32c8-4 26-4 36 6c-10 2-26 2-36-6z', C.brown), circle(14, 36, 7, C.sand), dot(12, 35, 1.6), line('M12 30c-2-8 0-14 6-18')),
  moth: () => svg(path('M34 30c-12-12-30-8-26 6c2 8 14 10 26 2z', C.sand), path('M38 30c12-12 30-8 26 6c-2 8-14 10-26 2z', C.sand), path('M34 40c-10 2-18 12-12 18c6 4 12-6 12-14z', C.tan), path('M38 40c10 2 18 12 12 18c-6 4-12-6-12-14z', C.tan),
    spot(20, 32, 3, C.dbrown), spot(52, 32, 3, C.dbrown), ellipse(36, 40, 4, 14, C.dbrown), path('M34 26c-4-6-8-10-12-10M38 26c4-6 8-10 12-10', 'none')),
  'rhino-beetle': () => svg(beetle(C.dbrown, [], C.dbrown), path('M33 14c0-6 2-10 4-12c2 2 3 6 2 10z', C.dbrown), path('M30 18c-2-3-2-6 0-8', 'none')),
  silkworm: () => svg(rect(8, 58, 56, 4, C.green, 2), ...[10, 18, 26, 34, 42, 50].map((x) => circle(x, 48, 6.5, C.white)), circle(58, 44, 7, C.white), dot(60, 42, 1.3), ...[10, 26, 42].map((x) => line(`M${x} 54v4`)), spot(34, 46, 1.6, C.lgrey), spot(18, 46, 1.6, C.lgrey)),
  'stag-beetle': () => svg(beetle(C.dred, [], C.dbrown), path('M32 15c-6-4-8-10-4-14c0 4 2 8 6 10z', C.dbrown), path('M40 15c6-4 8-10 4-14c0 4-2 8-6 10z', C.dbrown)),
  'stick-insect': () => svg(line('M20 40l-8-10M22 40l-6 12M34 40l-4 12M36 40l2-12M48 40l4 12M50 40l6-12M10 38l-6-6M10 38l-6 2'), rect(8, 37, 56, 5, C.brown, 2.5), circle(9, 39.5, 3.5, C.brown), dot(8, 38.5, 0.9)),
  wasp: () => svg(legs6(36, 38, 10, 8), path('M32 26c-12-8-24-4-22 4c2 6 14 6 22 0z', C.lblue), path('M40 26c12-8 24-4 22 4c-2 6-14 6-22 0z', C.lblue), circle(36, 16, 6, C.dgrey), ellipse(36, 26, 5, 6, C.dgrey),
    path('M30 36c0-4 12-4 12 0c0 12-2 20-6 26c-4-6-6-14-6-26z', C.yellow), line('M30.5 42h11M31.5 50h9M33.5 57h5'), antennae(36, 12, 8)),
  'water-strider': () => svg(path('M4 52c10-4 18 4 32 0s22-4 32 0v12h-64z', C.lblue), line('M30 40l-14-14l-8 4M42 40l14-14l8 4M30 42l-18 14M42 42l18 14M32 38l-6-10M40 38l6-10'), ellipse(36, 40, 8, 4, C.dgrey), circle(26, 40, 3, C.dgrey)),
  dragonfly: () => svg(path('M34 24c-8-10-26-14-28-8c0 6 18 10 28 10z', C.lblue), path('M38 24c8-10 26-14 28-8c0 6-18 10-28 10z', C.lblue), path('M34 30c-8-2-24 2-24 8c2 4 16 0 24-6z', C.lblue), path('M38 30c8-2 24 2 24 8c-2 4-16 0-24-6z', C.lblue),
    rect(34, 26, 4, 40, C.blue, 2), circle(36, 20, 6, C.blue), circle(32, 18, 3, C.green), circle(40, 18, 3, C.green)),
  // Pictures of their own for keys that once shared one with a neighbour in the insect row.
  bee: () => svg(path('M30 26c-6-10-18-10-18-2c0 6 10 8 18 6z', C.white), path('M42 26c6-10 18-10 18-2c0 6-10 8-18 6z', C.white), ellipse(36, 42, 16, 14, C.yellow), patch('M26 32h4v20h-4zM34 29h4v26h-4zM42 32h4v20h-4z', C.dgrey), ellipse(36, 42, 16, 14, 'none'),
    circle(20, 42, 7, C.dgrey), dot(18, 40, 1.2), poly([[52, 40], [58, 42], [52, 44]], C.dgrey), line('M18 36l-4-8M22 36l0-8')),
  ladybug: () => svg(legs6(36, 42, 16, 10), circle(36, 20, 8, C.dgrey), circle(36, 42, 18, C.red), line('M36 24v36'), ...[[28, 34], [44, 34], [26, 46], [46, 46], [32, 54], [40, 54]].map(([x, y]) => spot(x, y, 3.2, C.dgrey)), spot(32, 18, 1.8, C.white), spot(40, 18, 1.8, C.white)),
  caterpillar: () => svg(rect(4, 58, 64, 4, C.green, 2), ...[12, 22, 32, 42].map((x, i) => circle(x, 48 - (i % 2) * 4, 7, C.lime)), ...[12, 22, 32, 42].map((x) => line(`M${x} 55v3`)), circle(54, 40, 9, C.lime), dot(56, 38, 1.5), line('M52 31l-2-6M58 31l2-6'), line('M54 46c2 1 4 0 5-2')),
  grasshopper: () => svg(line('M40 44l14-20l10 28M28 46l-4 12M22 46l-6 10'), path('M12 40c0-6 8-8 22-8s24 2 28 6c-6 6-20 8-30 8s-20-2-20-6z', C.green), patch('M22 34c10-2 28-2 38 4c-10 2-26 2-38-4z', C.lime), path('M22 34c10-2 28-2 38 4', 'none'), circle(14, 36, 7, C.green), dot(12, 35, 1.6), line('M12 30c-4-10-2-16 8-22M15 30c0-8 4-14 12-18')),
};
