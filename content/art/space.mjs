// Planets as discs with the bands or caps they are known by; the moon phases drawn so they read small.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  asteroid: () => svg(path('M14 34c2-12 14-20 26-18c12 0 20 10 18 22c0 12-10 20-22 20c-14 0-24-10-22-24z', C.grey), circle(30, 30, 5, C.lgrey), circle(44, 42, 6, C.lgrey), circle(28, 46, 3.5, C.lgrey), line('M6 14l8 8M4 24l6 4M14 6l4 8')),
  jupiter: () => svg(circle(36, 36, 26, C.sand), patch('M11 28h50v5h-50zM10 40h52v5h-52zM14 50h44v3h-44zM16 20h40v3h-40z', C.brown), ellipse(46, 43, 6, 3.5, C.dorange), circle(36, 36, 26, 'none')),
  mars: () => svg(circle(36, 36, 26, C.dorange), spot(28, 28, 5, C.dred), spot(46, 44, 6, C.dred), spot(42, 24, 3, C.dred), spot(26, 48, 3, C.dred), path('M26 12c6-2 14-2 20 0c-4 3-16 3-20 0z', C.white)),
  'mercury-planet': () => svg(circle(36, 36, 24, C.lgrey), circle(28, 28, 5, C.grey), circle(44, 40, 7, C.grey), circle(30, 48, 3.5, C.grey), circle(46, 24, 3, C.grey)),
  'neptune-planet': () => svg(circle(36, 36, 26, C.blue), patch('M12 30c10 3 38 3 48 0v4c-10 3-38 3-48 0zM12 44c10 3 38 3 48 0v3c-10 3-38 3-48 0z', C.dblue), ellipse(28, 40, 5, 3, C.dblue), circle(36, 36, 26, 'none'), spot(44, 24, 2, C.lblue)),
  'space-station': () => svg(rect(4, 22, 18, 28, C.dblue, 1), rect(50, 22, 18, 28, C.dblue, 1), line('M4 36h18M13 22v28M50 36h18M59 22v28'), rect(22, 33, 28, 6, C.lgrey), rect(28, 26, 16, 20, C.white, 3), circle(36, 36, 3.5, C.lblue), rect(33, 12, 6, 14, C.lgrey, 1), rect(33, 46, 6, 14, C.lgrey, 1)),
  // The full moon as a face-less moon with craters, the new moon as a dark disc with a thin lit rim and stars.
  'full-moon': () => svg(circle(36, 36, 26, C.yellow), circle(28, 28, 5, C.gold), circle(44, 42, 7, C.gold), circle(26, 46, 3.5, C.gold), circle(46, 24, 3, C.gold)),
  'new-moon': () => svg(...[[8, 10], [62, 14], [64, 60], [8, 62]].map(([x, y]) => poly(around(x, y, 5, 4).flatMap((p, i) => [p, around(x, y, 1.8, 4, -45)[i]]), C.yellow)), circle(36, 36, 24, C.dgrey), circle(28, 30, 4.5, C.grey), circle(42, 44, 6, C.grey), path('M48 16c10 6 14 18 10 30c-2 4-4 8-8 10c6-8 8-26-2-40z', C.yellow)),
};
