// Wild animals in side or front view, each with the one feature a child names it by.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  capybara: () => svg(...[22, 30, 46, 54].map((x) => rect(x - 3, 48, 6, 12, C.brown, 2)), path('M16 40c0-10 12-16 26-16c14 0 22 6 22 16s-10 16-24 16s-24-6-24-16z', C.brown), path('M8 30c0-6 6-10 14-10c6 0 10 4 10 10v10c0 4-4 6-10 6h-8c-4 0-6-3-6-6z', C.brown), patch('M8 34h6v6h-6z', C.dbrown), circle(24, 19, 3, C.dbrown), dot(19, 27, 1.6), dot(10, 34, 0.9)),
  chameleon: () => svg(path('M4 60h64', 'none'), line('M20 52l-2 8M34 54v6M46 52l2 8'), path('M14 44c0-12 12-20 26-20c10 0 18 6 20 14l4 6c-6 4-14 6-22 6c-6 0-10 4-10 8c0 4 4 6 6 4c2-2 0-4-2-3', C.lime),
    path('M14 44c0-12 12-20 26-20c10 0 18 6 20 14l4 6c-6 4-16 8-26 6c-12 0-24 0-24-6z', C.lime), path('M12 44c-8 2-8 12-2 14c4 2 8-2 6-6c-1-2-4-2-4 0', 'none'), circle(52, 36, 5, C.green), dot(53, 36, 1.8), line('M22 34l4 6M30 30l4 8M38 30l2 8')),
  cheetah: () => svg(path('M58 40c6 4 8 12 4 20', 'none'), ...[20, 28, 46, 54].map((x) => rect(x - 2.5, 44, 5, 20, C.gold, 2)), ellipse(38, 40, 20, 10, C.gold), circle(16, 32, 10, C.gold), circle(10, 23, 3, C.gold), circle(22, 23, 3, C.gold),
    ...[[30, 36], [38, 34], [46, 36], [34, 44], [42, 44], [50, 42], [26, 44], [54, 36]].map(([x, y]) => spot(x, y, 1.8, C.dgrey)), line('M12 30v6c0 2 2 4 2 6M20 30v6c0 2-2 4-2 6'), ellipse(16, 38, 3, 2, C.dgrey), dot(12, 29, 1.5), dot(20, 29, 1.5), path('M58 40c6 4 8 12 4 20', 'none')),
  meerkat: () => svg(path('M30 60c-8 4-12 8-14 8', 'none'), path('M26 30c0-6 4-10 10-10s10 4 10 10l2 28c0 6-6 8-12 8s-12-2-12-8z', C.sand), patch('M30 36c0-2 12-2 12 0v22c0 4-12 4-12 0z', C.cream), circle(36, 18, 9, C.sand),
    patch('M29 14c2-2 5-2 5 2c0 4-4 4-5 2zM43 14c-2-2-5-2-5 2c0 4 4 4 5 2z', C.dbrown), circle(27, 12, 2.5, C.dbrown), circle(45, 12, 2.5, C.dbrown), ellipse(36, 23, 2.5, 2, C.dgrey), dot(32, 16, 1.5), dot(40, 16, 1.5), line('M28 34c2 4 6 6 8 4M44 34c-2 4-6 6-8 4')),
  platypus: () => svg(path('M54 40c8-4 14 0 14 6s-6 8-14 4z', C.dbrown), line('M24 50l-4 8M40 52l2 8'), ellipse(38, 42, 20, 11, C.brown), path('M22 36c-6-2-16 0-18 4c2 6 12 8 18 4z', C.dgrey), dot(24, 37, 1.8), line('M6 41h12')),
  'red-panda': () => svg(path('M46 46c8 0 16 4 18 12c-4 4-14 4-18-4z', C.dorange), line('M54 51l4-4M60 56l3-4'), ellipse(36, 50, 16, 12, C.dbrown), circle(36, 30, 16, C.dorange), poly([[22, 22], [22, 10], [32, 16]], C.dorange), poly([[50, 22], [50, 10], [40, 16]], C.dorange),
    patch('M24 30c2-4 8-4 8 2c-2 4-6 4-8-2zM48 30c-2-4-8-4-8 2c2 4 6 4 8-2z', C.white), ellipse(36, 38, 7, 5, C.white), patch('M28 20c2-3 6-3 6 2c-2 2-4 2-6-2zM44 20c-2-3-6-3-6 2c2 2 4 2 6-2z', C.white), ellipse(36, 35.5, 2.6, 2, C.black), dot(29, 31, 2), dot(43, 31, 2)),
  walrus: () => svg(path('M12 62c-2-16 4-30 20-34c14-4 28 4 30 18c2 10-2 16-10 16z', C.brown), circle(26, 26, 14, C.brown), ellipse(20, 34, 8, 6, C.sand), ellipse(32, 34, 8, 6, C.sand), poly([[18, 38], [20, 56], [23, 39]], C.white), poly([[29, 39], [32, 56], [34, 38]], C.white),
    dot(20, 22, 1.8), dot(32, 22, 1.8), ...[[18, 33], [22, 35], [30, 33], [34, 35]].map(([x, y]) => dot(x, y, 0.7)), path('M50 60l12 4l2-6z', C.brown)),
};
