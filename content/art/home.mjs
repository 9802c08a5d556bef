// Things of the home and of everyday counting words.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

// A stamp's perforated edge as one closed zigzag.
function stampEdge(x1, y1, x2, y2, step = 4, depth = 2) {
  const pts = [];
  const side = (ax, ay, bx, by, nx, ny) => {
    const len = Math.hypot(bx - ax, by - ay);
    const k = Math.round(len / step);
    for (let i = 0; i < k; i += 1) {
      const t = i / k;
      const x = ax + (bx - ax) * t;
      const y = ay + (by - ay) * t;
      pts.push(i % 2 ? [x + nx * depth, y + ny * depth] : [x, y]);
    }
  };
  side(x1, y1, x2, y1, 0, 1);
  side(x2, y1, x2, y2, -1, 0);
  side(x2, y2, x1, y2, 0, -1);
  side(x1, y2, x1, y1, 1, 0);
  return pts;
}

export const drawings = {
  bookshelf: () => svg(rect(10, 6, 52, 60, C.brown, 2), rect(14, 10, 44, 16, C.sand), rect(14, 30, 44, 16, C.sand), rect(14, 50, 44, 12, C.sand),
    ...[[15, C.red], [20, C.blue], [25, C.green], [30, C.gold]].map(([x, c]) => rect(x, 13, 5, 13, c)), ...[[16, C.purple], [21, C.dorange], [26, C.lblue]].map(([x, c]) => rect(x, 33, 5, 13, c)), poly([[40, 46], [48, 33], [52, 35], [45, 46]], C.red), rect(38, 52, 16, 10, C.lime)),
  desk: () => svg(rect(6, 28, 60, 6, C.brown, 1), rect(10, 34, 6, 30, C.brown), rect(42, 34, 20, 18, C.sand), line('M42 43h20'), circle(52, 38.5, 1, C.black), circle(52, 47.5, 1, C.black), rect(56, 52, 6, 12, C.brown), rect(22, 16, 16, 12, C.white, 1), line('M25 20h10M25 24h8'), rect(44, 14, 4, 14, C.gold, 1)),
  'jump-rope': () => svg(path('M18 22c-4 30 8 44 18 44s22-14 18-44', 'none'), rect(12, 6, 10, 18, C.red, 4), rect(50, 6, 10, 18, C.red, 4), rect(15, 22, 4, 4, C.dgrey), rect(53, 22, 4, 4, C.dgrey)),
  loom: () => svg(rect(8, 10, 6, 56, C.brown, 1), rect(58, 10, 6, 56, C.brown, 1), rect(8, 10, 56, 6, C.brown, 1), rect(8, 52, 56, 6, C.brown, 1), rect(14, 16, 44, 36, C.lblue), patch('M14 30h44v8h-44z', C.red), line('M20 16v36M26 16v36M32 16v36M38 16v36M44 16v36M50 16v36'), rect(14, 38, 44, 4, C.gold, 1)),
  refrigerator: () => svg(rect(16, 4, 40, 64, C.white, 4), line('M16 26h40'), rect(20, 12, 3, 10, C.grey, 1), rect(20, 30, 3, 14, C.grey, 1), rect(34, 34, 8, 8, C.red, 1), circle(46, 14, 3, C.yellow), rect(22, 64, 4, 4, C.dgrey), rect(46, 64, 4, 4, C.dgrey)),
  'soda-can': () => svg(path('M22 12h28l2 4v40l-2 4h-28l-2-4v-40z', C.red), ellipse(36, 12, 14, 3, C.lgrey), patch('M20 30c8-6 24 6 32 0v10c-8 6-24-6-32 0z', C.white), path('M20.5 30c8-6 24 6 31 0M20.5 40c8-6 24 6 31 0', 'none'), rect(34, 8, 6, 3, C.grey, 1)),
  soil: () => svg(path('M6 58c4-20 18-30 30-30s26 10 30 30z', C.dbrown), ...[[20, 46], [30, 40], [42, 44], [50, 52], [28, 54], [38, 52]].map(([x, y]) => spot(x, y, 2, C.brown)), path('M36 28c0-8 0-12 0-16', 'none'), path('M36 16c-6-6-14-6-16-2c4 4 12 4 16 2z', C.lime), path('M36 14c6-6 14-6 16-2c-4 4-12 4-16 2z', C.green), rect(4, 58, 64, 6, C.brown, 2)),
  'folded-towel': () => svg(rect(10, 40, 52, 10, C.pink, 3), rect(10, 28, 52, 12, C.rose, 3), rect(14, 18, 44, 10, C.lblue, 3), line('M10 46h52M10 35h52M14 24h44'), rect(8, 50, 56, 12, C.blue, 3), line('M8 56h56')),
  'knit-sweater': () => svg(path('M24 10l-14 6l-6 24l8 2l6-14v36h36v-36l6 14l8-2l-6-24l-14-6c-2 6-6 8-12 8s-10-2-12-8z', C.red), rect(18, 56, 36, 8, C.dred), line('M22 60v0M26 56v8M32 56v8M38 56v8M44 56v8M50 56v8'), ...[22, 30, 38, 46].map((x) => path(`M${x} 36l4 -4l4 4l-4 4z`, C.white)), line('M24 10c2 6 6 8 12 8s10-2 12-8')),
  'pair-of-earrings': () => svg(...[22, 50].map((x) => [path(`M${x} 8c-4 0-6 4-4 8`, 'none'), circle(x, 22, 5, C.gold), path(`M${x} 28l8 16l-8 20l-8-20z`, C.lblue), spot(x - 2, 40, 2, C.white)]).flat()),
  'postage-stamp': () => svg(poly(stampEdge(12, 8, 60, 64), C.white), rect(18, 14, 36, 36, C.lblue), circle(30, 26, 6, C.yellow), path('M18 50l12-16l10 10l6-6l8 12z', C.green), rect(20, 54, 14, 4, C.red, 1)),
  'tissue-box': () => svg(path('M10 30h52v30h-52z', C.lblue), path('M10 30l8-10h36l8 10z', C.blue), path('M28 24c0-10 6-18 8-18c4 2 10 8 8 18z', C.white), ...[[20, 44], [36, 48], [52, 42]].map(([x, y]) => circle(x, y, 4, C.white))),
  skateboard: () => svg(path('M6 32c0-4 4-6 8-6h44c4 0 8 2 8 6s-4 6-8 6h-44c-4 0-8-2-8-6z', C.dorange), patch('M20 30h8l-4 4zM40 30h10l-5 4z', C.yellow), rect(14, 38, 10, 4, C.grey, 1), rect(48, 38, 10, 4, C.grey, 1), circle(16, 46, 5, C.yellow), circle(24, 46, 5, C.yellow), circle(48, 46, 5, C.yellow), circle(56, 46, 5, C.yellow)),
  'yogurt-cup': () => svg(path('M16 22h40l-4 40h-32z', C.white), patch('M18 34h36l-1 12h-34z', C.pink), path('M17 34h38M18.5 46h35', 'none'), circle(36, 40, 4, C.red), ellipse(36, 22, 22, 5, C.lgrey), ellipse(36, 20, 20, 4, C.lblue), rect(50, 8, 4, 16, C.white, 1)),
};
