// Toys, in the bright colours they come in.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  'building-blocks': () => svg(rect(8, 42, 22, 22, C.red, 1), rect(30, 42, 22, 22, C.blue, 1), rect(18, 20, 22, 22, C.yellow, 1), poly([[44, 42], [54, 22], [64, 42]], C.green), path('M14 50l8 8M22 50l-8 8', 'none'), circle(41, 53, 5, 'none'), poly([[29, 25], [35, 36], [23, 36]], 'none')),
  'jack-in-the-box': () => svg(path('M36 40c-6-2-6-6 0-8c6-2 6-6 0-8', 'none'), rect(12, 40, 48, 24, C.red, 2), rect(12, 40, 48, 6, C.yellow), path('M60 40l8-8l-2-4l-8 8z', C.red), line('M6 52h6M4 56l2 0'), circle(36, 18, 10, C.skin), path('M26 14l-4-10l8 6l6-8l6 8l8-6l-4 10z', C.blue), circle(36, 20, 2, C.red), dot(32, 16, 1.4), dot(40, 16, 1.4), line('M32 24c2 2 6 2 8 0'), circle(36, 40, 3, C.yellow)),
  pinwheel: () => svg(rect(34.5, 36, 3, 32, C.brown, 1), path('M36 36v-26c10 0 14 12 0 26z', C.red), path('M36 36h26c0 10-12 14-26 0z', C.blue), path('M36 36v26c-10 0-14-12 0-26z', C.yellow), path('M36 36h-26c0-10 12-14 26 0z', C.green), circle(36, 36, 3, C.white)),
  'rocking-horse': () => svg(path('M6 56c10 8 50 8 60 0', 'none'), path('M4 54c12 10 52 10 64 0l-2 4c-12 10-48 10-60 0z', C.dred), line('M20 42l-4 16M26 42l2 16M46 42l-2 16M52 42l4 16'), path('M18 44c0-8 8-10 18-10s18 2 18 10z', C.orange),
    path('M50 36c0-8 2-16 6-22c4 0 10 4 12 10l-6 4l-4-2l-2 10z', C.orange), patch('M52 16c-6 6-10 14-6 20', 'none'), path('M54 14c-6 2-8 10-8 20h4c0-8 2-14 6-18z', C.dbrown), path('M18 38c-6 2-10 8-10 14c4-4 8-8 12-10z', C.dbrown), dot(60, 18, 1.4), rect(28, 30, 10, 6, C.red, 1)),
  'spinning-top': () => svg(rect(34, 6, 4, 12, C.dbrown, 1), path('M10 30c0-8 12-12 26-12s26 4 26 12c0 10-18 26-26 36c-8-10-26-26-26-36z', C.red), patch('M12 34c10 4 38 4 48 0l-4 6c-10 4-30 4-40 0z', C.yellow), path('M10 30c0-8 12-12 26-12s26 4 26 12c0 10-18 26-26 36c-8-10-26-26-26-36z', 'none'), line('M8 48c-4 0-4 4 0 4M64 48c4 0 4 4 0 4')),
};
