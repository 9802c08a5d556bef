// Farm animals and their young: the young ones big-headed and small, so that a calf is not read as a cow.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch, around } from './style.mjs';

// A four-legged animal in side view facing left; `baby` makes the head bigger and the legs longer.
function beast({ body, head = body, legs = body, hoof = C.dgrey, ears = 'side', horns = null, tail = body, spots = [], wool = false, snout = null, mane = null, baby = false, x = 0, long = false }) {
  const hr = baby ? 12 : 10;
  const items = [];
  const legTop = 46;
  const legLen = baby ? 16 : 12;
  for (const lx of [25, 31, 45, 51]) items.push(rect(lx - 3 + x, legTop, 6, legLen, legs, 2), rect(lx - 3 + x, legTop + legLen - 3, 6, 3, hoof, 1));
  // A neck joins head and body.
  items.push(path(`M${20 + x} ${baby ? 30 : 32}l10-4l6 10l-10 6z`, body));
  items.push(path(`M${58 + x} 38c4 2 6 6 6 10`, 'none'), circle(64 + x, 49, 2, tail));
  if (wool) items.push(...[[26, 34], [34, 31], [42, 31], [50, 34], [54, 42], [22, 42], [30, 46], [40, 47], [50, 46]].map(([u, v]) => circle(u + x, v, 7, body)), ellipse(38 + x, 39, 19, 11, body));
  else items.push(ellipse(38 + x, 40, baby ? 17 : 20, baby ? 9 : 11, body));
  for (const [u, v, r] of spots) items.push(spot(u + x, v, r, C.dgrey));
  if (mane) items.push(path(`M${24 + x} 14c6 2 10 10 10 20l-6 2c0-8-2-14-6-18z`, mane));
  const hx = 18 + x;
  const hy = baby ? 26 : 28;
  if (horns) items.push(path(`M${hx - 4} ${hy - 8}c-4-4-4-10 0-12c0 4 2 6 4 8z`, horns), path(`M${hx + 4} ${hy - 8}c4-4 6-10 2-12c0 4-2 6-4 8z`, horns));
  if (ears === 'side') items.push(ellipse(hx + 10, hy - 4, 6, 3, head, -20));
  if (ears === 'up') items.push(poly([[hx + 2, hy - 8 - (long ? 3 : 0)], [hx + 6, hy - 18 - (long ? 3 : 0)], [hx + 9, hy - 6 - (long ? 3 : 0)]], head));
  if (ears === 'down') items.push(ellipse(hx + 10, hy, 3, 7, head, -30));
  // Horses: a long head that slopes down to the muzzle.
  if (long) items.push(path(`M${hx + 4} ${hy - 12}c6 0 10 6 8 12l-12 14c-3 3-9 2-11-2c-2-3 0-6 2-8z`, head), dot(hx - 8, hy + 10, 1.1));
  else items.push(circle(hx, hy, hr, head));
  if (snout) items.push(ellipse(hx - hr + 3, hy + 4, 6, 5, snout), dot(hx - hr + 1, hy + 3, 1), dot(hx - hr + 5, hy + 3, 1));
  items.push(dot(hx - 3 + (long ? 4 : 0), hy - 2 - (long ? 2 : 0), baby ? 2.4 : 1.8));
  if (baby) items.push(spot(hx + 2, hy + 4, 2.2, C.pink));
  return items;
}

// Fluffy young birds, facing left.
function fluffy(body, beak, wing, feet = C.orange) {
  return [line('M32 56v8M40 56v8M29 64h6M37 64h6'), path('M14 42c0-10 10-16 22-16s22 6 22 16c0 10-10 16-22 16s-22-6-22-16z', body), path('M36 40c6-2 14 2 16 8c-6 2-12 0-16-4z', wing), path('M56 36l8-4l-2 6z', body),
    circle(26, 26, 11, body), path('M22 14l2 2l2-4l2 4', 'none'), path('M15 26l-8 2l8 3z', beak), dot(23, 23, 2.2), spot(27, 30, 2, C.pink)];
}

export const drawings = {
  calf: () => svg(beast({ body: C.white, head: C.white, spots: [[34, 36, 5], [46, 41, 4], [40, 45, 2.5], [48, 36, 2]], snout: C.pink, baby: true, ears: 'side', horns: null }), patch('M17 18c3-2 6 0 7 3c-2 3-5 3-7 1z', C.dgrey)),
  piglet: () => svg(beast({ body: C.pink, head: C.pink, legs: C.pink, hoof: C.rose, snout: C.rose, ears: 'up', baby: true, tail: C.pink })),
  lamb: () => svg(beast({ body: C.white, head: C.cream, legs: C.cream, wool: true, ears: 'down', baby: true })),
  'kid-goat': () => svg(beast({ body: C.sand, head: C.sand, legs: C.sand, ears: 'down', horns: C.lgrey, baby: true, tail: C.sand }), path('M12 36c0 4 2 6 4 6', 'none')),
  foal: () => svg(beast({ body: C.brown, head: C.brown, legs: C.brown, ears: 'up', mane: C.dbrown, baby: true, tail: C.dbrown, long: true })),
  pony: () => svg(beast({ body: C.orange, head: C.orange, legs: C.orange, ears: 'up', mane: C.yellow, tail: C.yellow, long: true })),
  bull: () => svg(beast({ body: C.dbrown, head: C.dbrown, legs: C.dbrown, ears: 'side', horns: C.white, snout: C.tan }), circle(10, 36, 3, 'none')),
  duckling: () => svg(fluffy(C.yellow, C.orange, C.gold)),
  gosling: () => svg(fluffy(C.gold, C.dgrey, C.grey, C.dgrey)),
};
