// Dinosaurs in side view, facing left, each with its crest, sail, club or claws.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

export const drawings = {
  ankylosaurus: () => svg(rect(16, 46, 7, 14, C.lime, 2), rect(44, 46, 7, 14, C.lime, 2), path('M50 40c8 2 12 4 14 8', 'none'), path('M48 38l14 8l-2 4l-14-4z', C.lime), circle(64, 48, 5, C.green),
    path('M8 44c0-14 12-22 26-22s24 8 24 20c0 6-8 8-24 8s-26 0-26-6z', C.green), ...[[16, 36], [24, 30], [34, 28], [44, 30], [52, 36], [28, 40], [40, 40]].map(([x, y]) => circle(x, y, 3, C.lime)), ellipse(8, 42, 7, 5, C.lime), dot(6, 40, 1.4)),
  parasaurolophus: () => svg(rect(28, 48, 6, 16, C.lime, 2), rect(40, 48, 6, 16, C.lime, 2), path('M44 38c10 0 20 6 24 16c-8-4-18-6-26-6z', C.lime), ellipse(36, 42, 14, 10, C.lime), path('M24 36c-2-8 0-16 4-20l4 4c-2 4-2 10 0 14z', C.lime),
    path('M22 18c-6-2-10 2-12 6c4 2 10 2 14-2z', C.lime), path('M24 18l16-10l2 4l-14 10z', C.dorange), dot(18, 20, 1.4), line('M24 38l-6 4')),
  spinosaurus: () => svg(rect(26, 48, 6, 16, C.blue, 2), rect(38, 48, 6, 16, C.blue, 2), path('M22 38c4-16 20-24 28-16c0 8-4 14-8 16z', C.dorange), line('M28 34l2-10M34 30v-8M40 30l2-8'), path('M46 40c10 2 18 8 22 16c-8-4-18-6-24-6z', C.blue),
    ellipse(36, 42, 14, 10, C.blue), path('M26 38c-6-4-12-4-22-2c0 4 4 6 10 6l10 0z', C.blue), dot(14, 37, 1.4), line('M6 40h8')),
  velociraptor: () => svg(line('M34 50l-4 14l-4 0M40 50l2 14l4 0'), path('M40 40c10-2 22 2 28 10c-10-2-20-2-28 0z', C.gold), ellipse(36, 42, 12, 9, C.gold), path('M28 36c-2-8-2-14 2-18l6 4c-2 4-2 8 0 12z', C.gold),
    path('M30 18c-8-2-16 0-18 4c4 4 12 4 20 2z', C.gold), ...[[34, 38], [38, 44], [42, 38]].map(([x, y]) => spot(x, y, 1.6, C.dbrown)), line('M28 44l-6 4l-2 4M22 48l-4 0'), dot(22, 19, 1.4)),
};
