// Sea life in side view (fish facing left) or from above (star, urchin, ray).
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

const eye = (x, y) => [circle(x, y, 3.2, C.white), dot(x - 0.5, y, 1.6)];

export const drawings = {
  angelfish: () => svg(path('M44 24l16-16l2 20z', C.yellow), path('M44 50l16 16l2-20z', C.yellow), path('M48 36l14-8v16z', C.yellow), path('M12 36c6-14 18-22 26-22c8 6 12 14 12 22s-4 16-12 22c-8 0-20-8-26-22z', C.yellow),
    patch('M24 22l6-4v36l-6-4zM36 16l5 2v36l-5 2z', C.dgrey), path('M12 36c6-14 18-22 26-22c8 6 12 14 12 22s-4 16-12 22c-8 0-20-8-26-22z', 'none'), line('M30 68l2-14M34 68l0-12'), eye(20, 34)),
  clownfish: () => svg(path('M52 36l14-12v24z', C.dorange), path('M30 18c6-4 12-2 14 4z', C.dorange), path('M30 54c6 4 12 2 14-4z', C.dorange), ellipse(34, 36, 24, 15, C.dorange),
    path('M22 23c4 8 4 18 0 26c-3-1-5-2-7-4c2-6 2-12 0-18c2-2 4-3 7-4z', C.white), path('M36 21c4 10 4 20 0 30h-5c3-10 3-20 0-30z', C.white), path('M49 26c2 6 2 14 0 20l-2 2c1-8 1-16 0-24z', C.white), eye(16, 33)),
  koi: () => svg(path('M52 36c6-8 14-10 16-8c-2 4-2 12 0 16c-2 2-10 0-16-8z', C.white), path('M28 48c-2 6 2 10 6 10l2-10z', C.white), ellipse(32, 36, 22, 12, C.white), patch('M18 28c6-4 14-2 14 4s-8 6-14 4z', C.dorange), patch('M36 26c6-2 12 2 14 6c-4 4-10 6-14 2z', C.dorange), patch('M28 40c4-2 10 0 10 4c-4 2-8 2-10-4z', C.dorange),
    ellipse(32, 36, 22, 12, 'none'), eye(17, 33), line('M10 38c-4 2-6 6-6 8M12 40c-2 2-3 6-2 8')),
  swordfish: () => svg(path('M50 36l16-14l-4 14l4 14z', C.blue), path('M30 26l10-14l6 16z', C.dblue), ellipse(36, 36, 20, 9, C.blue), patch('M18 38c8 4 24 4 36 0c-4 6-12 7-18 7s-14-2-18-7z', C.lblue), ellipse(36, 36, 20, 9, 'none'), poly([[17, 34], [2, 36], [17, 37]], C.lgrey), eye(22, 33)),
  eel: () => svg(path('M8 30c8-8 16-8 22 0s14 10 22 2s12-4 16 2c-4 2-8 0-12 4c-8 8-20 8-28 0c-6-6-10-6-16 0c-4-2-6-6-4-8z', C.lime), path('M28 24c6 6 12 10 20 4', 'none'), eye(12, 30)),
  'hermit-crab': () => svg(path('M30 30c0-14 10-22 22-20c10 2 14 14 10 26c-4 12-16 16-28 12z', C.sand), path('M38 24c6-4 14-2 16 6c-4 0-8 2-8 6c-4-4-10-6-8-12z', C.tan), line('M40 36c2-4 8-4 8 2M18 50l-6 8M24 52l-4 8M30 52v8M19 36l-1-10M27 36l1-10'), ellipse(24, 46, 10, 7, C.red), path('M10 38c-6-2-8-8-4-12c2 4 6 4 8 2c2 4 0 8-4 10z', C.red), circle(18, 24, 3, C.white), circle(28, 24, 3, C.white), dot(18, 24, 1.3), dot(28, 24, 1.3)),
  manatee: () => svg(path('M8 40c0-12 10-18 22-18c14 0 24 6 30 12c4-4 8-4 10-2c-2 6-2 12 0 18c-2 2-6 2-10-2c-8 6-18 8-30 8c-12 0-22-4-22-16z', C.grey), path('M24 50l-6 10l10-4z', C.grey),
    ellipse(14, 42, 7, 6, C.lgrey), dot(18, 34, 1.8), dot(11, 41, 0.9), dot(15, 42, 0.9)),
  mussel: () => svg(path('M14 56c-4-10 4-30 20-40c10-6 20-4 22 4c2 12-12 30-28 38c-6 2-12 2-14-2z', C.dblue), path('M22 52c8-6 20-18 26-30', 'none'), path('M20 46c6-6 14-14 18-22', 'none'), spot(46, 20, 2, C.blue)),
  scallop: () => svg(poly([[28, 58], [44, 58], [40, 64], [32, 64]], C.orange), path('M36 58l-26-18c0-16 12-28 26-28s26 12 26 28z', C.orange), line('M36 58l-18-38M36 58l-8-44M36 58v-46M36 58l8-44M36 58l18-38M36 58l-24-26M36 58l24-26')),
  'sea-urchin': () => svg(...around(36, 40, 24, 20).map(([x, y]) => line(`M${36 + (x - 36) * 0.5} ${40 + (y - 40) * 0.5}L${x} ${y}`)), circle(36, 40, 14, C.purple), ...around(36, 40, 7, 6).map(([x, y]) => spot(x, y, 1.5, C.lpurple))),
  seahorse: () => svg(path('M44 14c-8-4-16 0-16 6l-10 2l2 4l8 0c-2 6 2 10 8 12c-6 4-6 12 0 16c4 4 6 8 2 12c-4 2-8-2-6-4c2-2 4 0 3 1', 'none'), path('M44 14c-8-4-16 0-16 6l-12 0l0 5l10 1c-2 6 2 10 8 12c-6 4-8 10-4 16c4 4 10 4 12-2c2-8-2-12 0-18c2-6 8-14 2-20z', C.orange),
    line('M30 58c-2 4 0 8 4 8s6-4 4-6'), path('M44 30c6 0 10 4 8 8c-4-2-6-4-8-8z', C.gold), poly([[40, 12], [44, 6], [46, 13]], C.orange), dot(34, 18, 1.6), line('M34 40h6M32 46h6M34 52h6')),
  seaweed: () => svg(rect(8, 62, 56, 6, C.sand, 3), ...[[22, 0], [36, 4], [50, -2]].map(([x, dy]) => path(`M${x} 62c-6-8 6-14 0-22c-6-8 6-14 0-24c6 4 8 12 4 18c-4 8 6 14 0 28z`, C.green))),
  starfish: () => svg(poly(around(36, 38, 28, 5).flatMap((p, i) => [p, around(36, 38, 12, 5, -54)[i]]), C.dorange), ...around(36, 38, 18, 5).map(([x, y]) => spot(x, y, 1.6, C.gold)), ...around(36, 38, 9, 5).map(([x, y]) => spot(x, y, 1.6, C.gold)), spot(36, 38, 1.6, C.gold)),
  stingray: () => svg(path('M36 46c4 8 8 14 18 20', 'none'), path('M36 12c6 10 20 16 30 22c-10 4-20 8-30 12c-10-4-20-8-30-12c10-6 24-12 30-22z', C.grey), patch('M36 20c4 8 10 12 16 14c-6 2-12 4-16 6c-4-2-10-4-16-6c6-2 12-6 16-14z', C.lgrey),
    path('M36 12c6 10 20 16 30 22c-10 4-20 8-30 12c-10-4-20-8-30-12c10-6 24-12 30-22z', 'none'), dot(32, 24, 1.5), dot(40, 24, 1.5)),
};
