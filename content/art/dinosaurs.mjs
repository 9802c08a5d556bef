// Dinosaurs in side view, facing left, on one body plan so that a row of them matches:
// what tells them apart is the frill, the plates, the club, the sail or the crest.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

// Four-legged plan: legs, a long tapering tail to the right, the body, then the head in front.
function quad(fill, legsFill = fill) {
  return [
    ...[22, 30, 44, 52].map((x) => rect(x - 3.5, 44, 7, 18, legsFill, 3)),
    path('M50 34c8 2 14 8 20 16c-8 0-16-2-22-6z', fill),
    path('M12 44c0-12 10-20 24-20c12 0 20 8 20 16c0 6-8 8-22 8s-22 0-22-4z', fill),
  ];
}
// Two-legged plan for the runners and the crested one.
function biped(fill, head) {
  return [
    rect(30, 46, 6, 18, fill, 3), rect(40, 46, 6, 18, fill, 3), rect(26, 60, 10, 4, fill, 2), rect(36, 60, 10, 4, fill, 2),
    path('M44 36c10 0 20 8 26 18c-10-2-20-4-28-4z', fill), ellipse(38, 42, 12, 10, fill), path('M28 40c-2-8-2-16 2-20l6 4c-2 4-2 8 0 14z', fill), ...head,
  ];
}

export const drawings = {
  ankylosaurus: () => svg(...quad(C.green), ...[[18, 28], [26, 23], [34, 21], [42, 22], [50, 27]].map(([x, y]) => poly([[x - 4, y + 3], [x, y - 5], [x + 4, y + 3]], C.lime)), ...[[24, 34], [34, 30], [44, 32], [30, 40], [40, 40]].map(([x, y]) => circle(x, y, 2.5, C.lime)),
    circle(64, 50, 5, C.lime), ellipse(11, 42, 7, 5, C.green), dot(9, 40, 1.4)),
  stegosaurus: () => svg(...[[18, 26], [26, 20], [35, 18], [44, 20], [52, 27]].map(([x, y]) => poly([[x - 5, y + 6], [x - 3, y - 4], [x, y - 8], [x + 3, y - 4], [x + 5, y + 6]], C.dorange)), ...quad(C.gold), line('M62 42l4-8M66 46l6-6'), ellipse(10, 44, 7, 5, C.gold), dot(8, 42, 1.4)),
  triceratops: () => svg(g('translate(4 0) scale(0.94)', ...quad(C.lblue), path('M22 28c-10-6-22 0-22 12c6-2 12 0 18 4z', C.blue), ...[[4, 30], [2, 38], [8, 24]].map(([x, y]) => spot(x + 6, y + 4, 1.2, C.lblue)), ellipse(12, 42, 9, 7, C.lblue), poly([[6, 40], [-2, 34], [6, 44]], C.cream), poly([[12, 36], [6, 24], [15, 35]], C.cream), poly([[16, 36], [14, 24], [19, 36]], C.cream), dot(12, 40, 1.5))),
  spinosaurus: () => svg(path('M22 38c2-18 18-30 30-20c0 10-4 18-10 22z', C.dorange), line('M28 34l2-14M36 30v-14M44 30l2-12'), ...biped(C.blue, [path('M30 20c-10-2-22 0-26 4c6 4 16 4 28 2z', C.blue), dot(20, 20, 1.4), line('M6 24h12')])),
  parasaurolophus: () => svg(...biped(C.lime, [path('M32 18l20-12l2 4l-18 12z', C.dorange), path('M32 16c-8-2-16 0-20 6c6 4 14 4 22 0z', C.lime), dot(24, 18, 1.4)])),
  velociraptor: () => svg(...biped(C.gold, [path('M34 18c-8-6-22-4-28 2c6 6 18 6 30 2z', C.gold), poly([[8, 21], [12, 21], [10, 24]], C.white), poly([[14, 22], [18, 22], [16, 25]], C.white), dot(26, 17, 1.6)]), path('M28 42l-8 4l-4 6l4-1l4-3', 'none'), ...[[36, 36], [42, 42], [46, 36], [52, 42]].map(([x, y]) => spot(x, y, 1.6, C.dbrown)), path('M26 14l6-6l2 6z', C.dorange)),
};
