// Dog breeds and small pets as faces: ears, colours and markings tell them apart at a glance.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, blackPath } from './style.mjs';

function face({ fur, ear = 'floppy', earFur = fur, muzzle = C.white, blaze = null, spots = [], mask = null, nose = C.black, tongue = false, wide = 1, brows = false, jowls = false }) {
  const items = [];
  if (ear === 'floppy') items.push(path('M20 22c-8 0-12 10-10 22c2 6 8 6 10 0z', earFur), path('M52 22c8 0 12 10 10 22c-2 6-8 6-10 0z', earFur));
  if (ear === 'pointy') items.push(poly([[16, 30], [18, 8], [32, 20]], earFur), poly([[56, 30], [54, 8], [40, 20]], earFur), poly([[20, 24], [20, 14], [27, 20]], C.pink), poly([[52, 24], [52, 14], [45, 20]], C.pink));
  if (ear === 'round') items.push(circle(18, 20, 8, earFur), circle(54, 20, 8, earFur), spot(18, 20, 4, C.pink), spot(54, 20, 4, C.pink));
  if (ear === 'fold') items.push(path('M14 30l2-12l12 2z', earFur), path('M58 30l-2-12l-12 2z', earFur));
  if (ear === 'rose') items.push(path('M16 22c0-6 6-8 12-4l-4 8z', earFur), path('M56 22c0-6-6-8-12-4l4 8z', earFur));
  items.push(ellipse(36, 38, 20 * wide, 19, fur));
  if (mask) items.push(patch(mask, C.white));
  for (const [x, y, r] of spots) items.push(spot(x, y, r, C.black));
  if (blaze) items.push(patch(blaze, C.white));
  if (jowls) items.push(path('M22 48c2 8 8 10 14 8c6 2 12 0 14-8c-4 2-10 0-14-2c-4 2-10 4-14 2z', muzzle));
  else items.push(ellipse(36, 48, 10, 7, muzzle));
  items.push(ellipse(36, 44, 4, 2.8, nose), line('M36 47v3M32 51c2 2 6 2 8 0'));
  if (tongue) items.push(path('M34 52h4v4c0 2-4 2-4 0z', C.red));
  if (brows) items.push(spot(28, 29, 2, C.dbrown), spot(44, 29, 2, C.dbrown));
  items.push(dot(28, 35, 2.2), dot(44, 35, 2.2));
  return items;
}

export const drawings = {
  beagle: () => svg(face({ fur: C.brown, earFur: C.dbrown, blaze: 'M33 20h6l2 22h-10z', muzzle: C.white })),
  bulldog: () => svg(face({ fur: C.sand, ear: 'rose', wide: 1.15, jowls: true, muzzle: C.cream, blaze: 'M33 22h6l1 16h-8z' }), line('M26 30c3-2 6-2 8 0M38 30c2-2 5-2 8 0')),
  corgi: () => svg(face({ fur: C.orange, ear: 'pointy', earFur: C.orange, blaze: 'M33 20h6l4 22h-14z', muzzle: C.white, tongue: true })),
  dalmatian: () => svg(face({ fur: C.white, earFur: C.dgrey, spots: [[24, 28, 2.5], [47, 26, 2], [52, 40, 2.5], [20, 42, 2], [38, 24, 1.8], [30, 56, 1.5]] })),
  'golden-retriever': () => svg(path('M18 20c-10 2-14 14-10 28c2 6 10 6 12-2z', C.dorange), path('M54 20c10 2 14 14 10 28c-2 6-10 6-12-2z', C.dorange), face({ fur: C.gold, ear: null, muzzle: C.cream })),
  husky: () => svg(face({ fur: C.grey, ear: 'pointy', earFur: C.grey, mask: 'M20 40c0-8 6-8 10-6l6 4l6-4c4-2 10-2 10 6c0 10-8 16-16 16s-16-6-16-16zM33 20h6v14h-6z', muzzle: C.white }), spot(28, 30, 3, C.white), spot(44, 30, 3, C.white)),
  pug: () => svg(face({ fur: C.sand, ear: 'fold', earFur: C.dgrey, wide: 1.1, muzzle: C.dgrey, nose: C.black }), line('M30 26c4-2 8-2 12 0'), dot(36, 46, 0.1)),
  samoyed: () => svg(path('M12 38c-4-6 0-10 4-10c-2-6 4-10 8-8c2-6 10-8 12-4c4-4 12-2 12 4c4-2 10 2 8 8c4 0 8 4 4 10c4 6 0 12-6 12c0 6-8 10-18 10s-18-4-18-10c-6 0-10-6-6-12z', C.white), face({ fur: C.white, ear: 'pointy', earFur: C.white, muzzle: C.white, tongue: true }).slice(0)),
  'shiba-inu': () => svg(face({ fur: C.dorange, ear: 'pointy', earFur: C.dorange, mask: 'M22 44c0-6 6-8 10-6l4 3l4-3c4-2 10 0 10 6c0 6-6 10-14 10s-14-4-14-10z', muzzle: C.white, brows: false }), spot(28, 30, 2, C.cream), spot(44, 30, 2, C.cream)),
  chinchilla: () => svg(ellipse(36, 48, 22, 16, C.grey), circle(18, 20, 10, C.grey), circle(54, 20, 10, C.grey), spot(18, 20, 6, C.pink), spot(54, 20, 6, C.pink), circle(36, 36, 16, C.grey), ellipse(36, 44, 8, 5, C.lgrey),
    ellipse(36, 41, 2.5, 1.8, C.pink), line('M36 43v2M24 44l-10-2M24 46l-10 2M48 44l10-2M48 46l10 2'), dot(29, 33, 2.4), dot(43, 33, 2.4)),
  ferret: () => svg(path('M8 52c6-10 22-12 34-8c8 2 16 0 20 6c-2 8-14 10-26 10c-10 0-22 0-28-8z', C.cream), path('M4 52c-2-4 0-8 6-8c2 4 0 8-6 8z', C.dbrown), circle(56, 40, 11, C.cream), circle(50, 30, 3.5, C.cream), circle(62, 30, 3.5, C.cream),
    patch('M47 38c3-3 7-3 9 0c2-3 6-3 9 0v4c-3 2-6 2-9 0c-3 2-6 2-9 0z', C.dbrown), ellipse(60, 46, 2, 1.5, C.pink), dot(52, 39, 1.6), dot(60, 39, 1.6), line('M20 58v6M30 58v6M44 58v6')),
  'guinea-pig': () => svg(path('M12 48c0-14 12-22 26-22s24 8 24 20c0 10-10 16-26 16s-24-4-24-14z', C.white), patch('M38 26c12 0 24 8 24 20c0 6-4 10-10 12c2-12-6-26-14-32z', C.orange), patch('M12 48c0-8 4-14 10-18c4 6 2 16-4 24c-4-1-6-3-6-6z', C.dbrown),
    path('M12 48c0-14 12-22 26-22s24 8 24 20c0 10-10 16-26 16s-24-4-24-14z', 'none'), circle(24, 30, 4, C.pink), ellipse(14, 46, 2, 1.6, C.pink), dot(20, 40, 2), line('M22 62v3M46 62v3')),
};
