// Work vehicles in side view, cab on the left, each with the one part that does its job.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

const wheel = (x, y = 54, r = 6) => [circle(x, y, r, C.dgrey), circle(x, y, r * 0.4, C.lgrey)];
const cab = (fill = C.gold, x = 6) => [path(`M${x} 52v-18c0-4 2-8 6-8h10v26z`, fill), path(`M${x + 3} 36c0-4 2-7 5-7h6v9h-11z`, C.lblue)];
const chassis = (x1 = 6, x2 = 66) => rect(x1, 46, x2 - x1, 6, C.dgrey, 1);
const tracks = (x1 = 8, x2 = 50) => [rect(x1, 48, x2 - x1, 14, C.dgrey, 7), ...Array.from({ length: Math.floor((x2 - x1 - 8) / 9) + 1 }, (_, i) => circle(x1 + 7 + i * 9, 55, 3.5, C.grey))];

export const drawings = {
  bulldozer: () => svg(tracks(14, 60), rect(24, 28, 28, 20, C.gold, 2), rect(30, 16, 16, 14, C.lblue, 1), line('M30 16h16'), rect(52, 32, 4, 4, C.dgrey), path('M16 40l-6-4l-4 26h12z', C.gold), line('M16 44l8-2')),
  'crane-truck': () => svg(chassis(6, 66), cab(C.red), rect(28, 40, 38, 6, C.red, 1), path('M34 40l28-32l4 3l-26 31z', C.gold), line('M60 10l4 3M64 12v22'), path('M62 34h4v4c0 2-4 2-4 0z', C.grey), ...wheel(16), ...wheel(44), ...wheel(58)),
  'dump-truck': () => svg(chassis(6, 66), cab(C.gold), path('M28 44l2-20h36l-4 20z', C.dorange), line('M34 28l-2 14M44 28l-1 14M54 28v14'), ...wheel(16), ...wheel(48), ...wheel(60)),
  excavator: () => svg(tracks(8, 44), rect(12, 34, 30, 14, C.gold, 2), rect(14, 22, 14, 14, C.lblue, 1), line('M14 22h14'), path('M38 38l14-24l4 2l-14 24z', C.gold), path('M52 14l10 16l-4 2l-10-16z', C.gold), path('M56 30l10 6c-2 8-8 10-14 6z', C.dgrey)),
  'flatbed-truck': () => svg(chassis(6, 66), cab(C.blue), rect(28, 40, 38, 6, C.grey, 1), rect(34, 28, 12, 12, C.sand, 1), rect(48, 30, 14, 10, C.sand, 1), ...wheel(16), ...wheel(48), ...wheel(60)),
  forklift: () => svg(rect(16, 34, 30, 16, C.gold, 2), path('M20 34v-18h18l6 18', 'none'), rect(46, 12, 4, 42, C.dgrey), rect(50, 46, 16, 4, C.dgrey), rect(50, 30, 14, 16, C.sand, 1), line('M50 38h14'), ...wheel(24, 54, 7), ...wheel(40, 54, 6), circle(28, 26, 4, C.skin)),
  'garbage-truck': () => svg(chassis(6, 66), cab(C.lime), rect(28, 20, 38, 26, C.green, 3), path('M54 20h12v26h-8z', C.lime), line('M34 26v14M42 26v14'), ...wheel(16), ...wheel(48), ...wheel(60)),
  harvester: () => svg(path('M24 50v-24h22l8 10v14z', C.red), rect(28, 30, 12, 10, C.lblue, 1), path('M46 26l10-14h6l-10 16z', C.red), rect(2, 38, 20, 16, C.gold, 2), line('M6 40v12M10 40v12M14 40v12M18 40v12'), rect(20, 44, 6, 4, C.dgrey), circle(36, 54, 9, C.dgrey), circle(36, 54, 3.5, C.lgrey), circle(56, 56, 6, C.dgrey), circle(56, 56, 2.4, C.lgrey)),
  paver: () => svg(rect(2, 58, 68, 6, C.dgrey, 1), path('M44 56v-16h22v16z', C.gold), path('M20 40h24v16h-24z', C.dorange), rect(26, 24, 12, 16, C.lblue, 1), line('M26 24h12M36 24v-6'), rect(4, 52, 16, 6, C.grey), ...wheel(32, 56, 5), ...wheel(56, 56, 5)),
  'road-roller': () => svg(circle(18, 50, 13, C.grey), line('M18 50h0'), circle(18, 50, 5, C.lgrey), path('M30 52v-22h22l4 8h8v14z', C.gold), rect(36, 16, 14, 14, C.lblue, 1), line('M34 16h18'), ...wheel(54, 54, 8)),
  snowplow: () => svg(chassis(18, 66), path('M20 52v-18c0-4 2-8 6-8h10v26z', C.dorange), path('M23 36c0-4 2-7 5-7h6v9h-11z', C.lblue), rect(36, 34, 30, 12, C.dorange, 1), path('M4 40c6 0 12 4 14 10v8h-14z', C.grey), line('M18 48h2'), ...wheel(30), ...wheel(56)),
  'street-sweeper': () => svg(chassis(16, 66), path('M16 52v-18c0-4 2-8 6-8h10v26z', C.white), path('M19 36c0-4 2-7 5-7h6v9h-11z', C.lblue), rect(32, 24, 34, 22, C.white, 3), line('M38 30h22'), ...wheel(30), ...wheel(58),
    circle(12, 58, 7, C.brown), ...around(12, 58, 7, 8).map(([x, y]) => line(`M${x} ${y}L${12 + (x - 12) * 1.5} ${58 + (y - 58) * 1.5}`))),
  'tank-truck': () => svg(chassis(6, 66), cab(C.red), rect(28, 24, 38, 20, C.lgrey, 10), line('M36 24v20M58 24v20'), rect(44, 20, 6, 4, C.grey), ...wheel(16), ...wheel(48), ...wheel(60)),
  'tow-truck': () => svg(chassis(6, 56), cab(C.gold), rect(28, 36, 26, 10, C.gold, 1), path('M36 36l16-18l3 3l-15 15z', C.dgrey), line('M54 20l8 12M62 32c2 4-2 6-4 4'), rect(14, 22, 8, 4, C.dorange, 1), ...wheel(16), ...wheel(46)),
  'cement-mixer': () => svg(chassis(6, 66), cab(C.blue), path('M30 42c-2-10 4-18 16-20c10-2 20 4 20 12c0 6-4 10-10 10h-24z', C.lgrey), line('M38 26l10 16M48 23l10 18M58 26l4 8'), ...wheel(16), ...wheel(48), ...wheel(60)),
};
