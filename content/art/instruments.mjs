// Musical instruments, upright or slanted, with strings, keys or bars drawn as lines.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  clarinet: () => svg(g('rotate(30 36 36)', rect(32, 4, 8, 10, C.dgrey, 2), rect(33, 14, 6, 42, C.dgrey), path('M33 56h6l6 12h-18z', C.dgrey), ...[22, 30, 38, 46].map((y) => spot(36, y, 1.6, C.lgrey)), line('M33 24h6M33 42h6'))),
  erhu: () => svg(rect(34, 4, 4, 50, C.dbrown, 2), rect(30, 10, 12, 4, C.dbrown, 2), rect(30, 18, 12, 4, C.dbrown, 2), rect(26, 50, 20, 12, C.dred, 3), line('M37 8v44M39 8v44'), line('M8 62l52-40'), line('M20 58c2 0 4 2 4 4')),
  guqin: () => svg(g('rotate(-18 36 40)', path('M4 40c0-6 4-10 10-10h48c4 0 6 4 6 10s-2 10-6 10h-48c-6 0-10-4-10-10z', C.brown), line('M10 34h54M10 38h54M10 42h54M10 46h54'), ...[18, 26, 34, 42, 50].map((x) => spot(x, 32, 1, C.white)))),
  yangqin: () => svg(path('M8 56l10-34h36l10 34z', C.brown), line('M16 28h40M14 34h44M13 40h46M11 46h50M10 52h52'), line('M30 24l-4 30M44 24l4 30'), line('M20 16l10 6M52 14l-8 8'), circle(19, 15, 2.5, C.white), circle(53, 13, 2.5, C.white)),
  harmonica: () => svg(rect(6, 26, 60, 20, C.lgrey, 3), rect(6, 32, 60, 8, C.white), ...[12, 20, 28, 36, 44, 52, 60].map((x) => rect(x - 2, 34, 4, 4, C.dgrey))),
  hulusi: () => svg(rect(24, 40, 5, 22, C.sand, 2), rect(43, 40, 5, 22, C.sand, 2), rect(33, 40, 6, 28, C.sand, 2), ...[50, 56, 62].map((y) => dot(36, y, 1.2)), circle(36, 38, 13, C.gold), circle(36, 20, 8, C.gold), rect(33, 4, 6, 10, C.brown, 2), path('M28 38c2-6 6-8 10-8', 'none'), rect(30, 48, 12, 3, C.red, 1)),
  mandolin: () => svg(g('rotate(-30 36 40)', rect(33, 4, 6, 26, C.dbrown, 1), rect(31, 2, 10, 8, C.dbrown, 2), ellipse(36, 46, 16, 20, C.brown), circle(36, 42, 4, C.dbrown), line('M35 8v50M37 8v50'), rect(30, 54, 12, 3, C.dbrown))),
  marimba: () => svg(line('M12 62v-20M60 62v-20'), ...[0, 1, 2, 3, 4, 5].map((i) => rect(8 + i * 10, 30 + i * 1.5, 8, 14 - i, C.brown, 1)), ...[0, 1, 2, 3, 4, 5].map((i) => rect(10 + i * 10, 46, 4, 14 - i * 1.5, C.lgrey, 1)), line('M40 16l10 12M58 12l-6 16'), circle(39, 15, 3, C.red), circle(59, 11, 3, C.red)),
  pipa: () => svg(g('rotate(-20 36 40)', rect(33, 6, 6, 22, C.dbrown, 1), path('M33 6c0-4 6-4 6 0', 'none'), path('M36 18c12 0 18 20 18 30c0 10-8 16-18 16s-18-6-18-16c0-10 6-30 18-30z', C.sand), ...[24, 30, 36].map((y) => rect(31, y, 10, 2, C.dbrown)), line('M35 10v48M37 10v48'), rect(30, 54, 12, 3, C.dbrown), line('M32 12h-4M40 12h4'))),
  sheng: () => svg(...[14, 20, 26, 32, 38, 44, 50, 56].map((x, i) => rect(x - 2, 8 + Math.abs(i - 3.5) * 3, 4, 40, C.sand, 1)), path('M12 46h48c0 10-10 16-24 16s-24-6-24-16z', C.gold), rect(58, 50, 10, 5, C.gold, 2)),
  suona: () => svg(g('rotate(35 36 36)', rect(34, 2, 4, 8, C.dgrey, 1), path('M33 10h6l3 38h-12z', C.dbrown), ...[18, 26, 34, 42].map((y) => spot(36, y, 1.3, C.gold)), path('M30 48h12l12 20h-36z', C.gold))),
  tambourine: () => svg(circle(36, 36, 26, C.sand), circle(36, 36, 20, C.cream), ...around(36, 36, 23, 8).map(([x, y]) => circle(x, y, 3.4, C.gold))),
  tuba: () => svg(path('M40 38l8-28c2-4 14-4 16 0l-10 30z', C.gold), ellipse(56, 9, 8, 3, C.gold), ellipse(32, 48, 20, 15, C.gold), ellipse(32, 48, 9, 6, C.white), ...[20, 26, 32].map((x) => rect(x - 2, 24, 4, 10, C.lgrey, 1)), line('M12 44c-4-2-6-6-4-10M8 34h-4')),
  ukulele: () => svg(g('rotate(-35 36 38)', rect(33, 4, 6, 26, C.dbrown, 1), rect(31, 2, 10, 8, C.dbrown, 2), path('M36 26c8 0 10 6 8 10c8 2 10 8 10 14c0 8-8 14-18 14s-18-6-18-14c0-6 2-12 10-14c-2-4 0-10 8-10z', C.orange), circle(36, 42, 4, C.dbrown), line('M35 8v48M37 8v48'), rect(30, 54, 12, 3, C.dbrown))),
  // Rainbow bars, the toy that children know by this name.
  xylophone: () => svg(path('M6 22l60 10v16l-60 10z', C.dbrown), ...[C.red, C.orange, C.yellow, C.lime, C.green, C.blue, C.purple].map((c, i) => rect(9 + i * 8, 16 + i * 1.6, 6, 40 - i * 3.2, c, 1)), ...Array.from({ length: 7 }, (_, i) => [dot(12 + i * 8, 20 + i * 1.6, 1), dot(12 + i * 8, 52 - i * 1.6, 1)]).flat(), line('M30 66l20-10M44 68l18-12'), circle(51, 55, 3, C.white), circle(63, 55, 3, C.white)),
};
