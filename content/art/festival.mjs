// Chinese festival things. Sheets clear near-white pixels of this folder, so whites here are cream.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  'chinese-knot': () => svg(line('M36 4v8'), rect(33, 10, 6, 6, C.gold, 1), g('rotate(45 36 32)', rect(24, 20, 24, 24, C.dred, 3), line('M30 20v24M36 20v24M42 20v24M24 26h24M24 32h24M24 38h24')), rect(33, 48, 6, 6, C.gold, 1), line('M32 54l-4 14M36 54v14M40 54l4 14')),
  'fragrance-pouch': () => svg(line('M36 4v10'), path('M26 18c2-4 18-4 20 0l6 30c2 10-4 16-16 16s-18-6-16-16z', C.dred), rect(26, 16, 20, 6, C.gold, 2), circle(36, 40, 7, C.gold), path('M33 40h6M36 37v6', 'none'), line('M30 64l-2 6M36 64v6M42 64l2 6')),
  guzheng: () => svg(g('rotate(-15 36 40)', path('M2 36c0-4 4-8 10-8h50c4 0 8 4 8 8v8c0 4-4 6-8 6h-50c-6 0-10-2-10-6z', C.dbrown), rect(4, 32, 64, 12, C.brown, 2), line('M6 34h60M6 37h60M6 40h60M6 43h60'), ...[16, 26, 36, 46, 56].map((x) => poly([[x - 2, 46], [x, 40], [x + 2, 46]], C.cream)))),
  'nian-beast': () => svg(path('M8 48c0-14 10-22 28-22s28 8 28 22c0 10-10 16-28 16s-28-6-28-16z', C.dred), path('M14 30l-4-18l12 10z', C.gold), path('M58 30l4-18l-12 10z', C.gold), patch('M18 28c4-4 8-4 10 0M44 28c4-4 8-4 10 0', 'none'), line('M18 30c4-4 8-4 10 0M44 30c4-4 8-4 10 0'),
    circle(26, 38, 5, C.cream), circle(46, 38, 5, C.cream), dot(26, 38, 2), dot(46, 38, 2), path('M22 50c8 6 20 6 28 0c-4 8-24 8-28 0z', C.cream), poly([[26, 51], [28, 56], [30, 52]], C.cream), poly([[42, 52], [44, 56], [46, 51]], C.cream), ellipse(36, 46, 4, 2.5, C.dgrey)),
  'spring-couplet': () => svg(rect(8, 4, 12, 64, C.dred, 1), rect(52, 4, 12, 64, C.dred, 1), rect(24, 4, 24, 12, C.dred, 1), ...[12, 24, 36, 48, 58].flatMap((y) => [spot(14, y + 2, 2.5, C.gold), spot(58, y + 2, 2.5, C.gold)]), spot(30, 10, 2, C.gold), spot(36, 10, 2, C.gold), spot(42, 10, 2, C.gold), g('rotate(45 36 40)', rect(28, 32, 16, 16, C.dred, 1)), spot(36, 40, 3, C.gold)),
  zongzi: () => svg(poly([[36, 8], [62, 58], [10, 58]], C.green), poly([[36, 8], [48, 58], [24, 58]], C.lime), line('M18 44h36'), rect(16, 42, 40, 4, C.sand, 1), line('M36 8v-2')),
};
