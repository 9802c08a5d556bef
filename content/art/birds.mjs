// Birds in side view, facing left, from one body plan: what tells them apart is colour, beak, crest and tail.
import { C, svg, path, line, circle, ellipse, rect, poly, dot, g, spot, patch } from './style.mjs';

function bird({
  body, belly = null, wing = body, head = body, beak = C.orange, beakKind = 'short', crest = null, tail = body,
  tailKind = 'short', legs = C.orange, cap = null, mask = null, cheek = null, throat = null, hx = 24, hy = 28, size = 1,
}) {
  const items = [];
  // Tail behind the body.
  if (tailKind === 'long') items.push(path('M48 42l20 8l-2 4l-20-4z', tail));
  else if (tailKind === 'fan') items.push(path('M48 40l16-6l2 8l-2 8l-16-4z', tail));
  else if (tailKind === 'up') items.push(path('M48 40l10-16l5 3l-9 18z', tail));
  else items.push(path('M48 42l14 2l-2 6l-12-2z', tail));
  if (legs) items.push(line('M34 52v10M40 52v10M31 62h6M37 62h6'));
  items.push(ellipse(38, 44, 16, 11 * size, body, -10));
  if (belly) items.push(path('M24 46c2 6 8 10 16 9c-6-2-10-6-11-12z', belly));
  items.push(path('M32 40c6-4 16-4 20 2c-4 6-14 8-20 4z', wing));
  if (crest) items.push(path(`M${hx + 2} ${hy - 8}l4-9l2 7l4-5l-1 8z`, crest));
  items.push(circle(hx, hy, 10, head));
  if (cap) items.push(path(`M${hx - 8} ${hy - 6}c4-6 12-6 16 0c-5-1-11-1-16 0z`, cap));
  if (throat) items.push(path(`M${hx - 7} ${hy + 5}c4 4 10 4 14 0c-3 3-11 3-14 0z`, throat));
  if (mask) items.push(patch(`M${hx - 9} ${hy - 2}h12v5h-12z`, mask));
  if (cheek) items.push(spot(hx + 2, hy + 4, 2.5, cheek));
  const bx = hx - 9;
  const by = hy + 1;
  if (beakKind === 'short') items.push(poly([[bx + 1, by - 3], [bx - 6, by], [bx + 1, by + 3]], beak));
  else if (beakKind === 'cone') items.push(poly([[bx + 1, by - 4], [bx - 6, by], [bx + 1, by + 4]], beak));
  else if (beakKind === 'hook') items.push(path(`M${bx + 1} ${by - 4}c-5 0-7 3-6 8l6-2z`, beak));
  else if (beakKind === 'long') items.push(poly([[bx + 1, by - 3], [bx - 16, by + 1], [bx + 1, by + 3]], beak));
  else if (beakKind === 'needle') items.push(poly([[bx + 1, by - 1.5], [bx - 18, by + 2], [bx + 1, by + 1.5]], beak));
  else if (beakKind === 'big') items.push(path(`M${bx + 2} ${by - 6}c-8 0-16 3-18 8c6 2 14 2 18 2z`, beak), line(`M${bx + 2} ${by + 1}c-6 0-12 1-16 2`));
  else if (beakKind === 'pouch') items.push(path(`M${bx + 2} ${by - 3}l-20 2l2 2c4 8 12 10 18 6z`, beak), line(`M${bx + 2} ${by}l-19 1`));
  items.push(dot(hx - 2, hy - 2, 1.8));
  return items;
}

export const drawings = {
  'blue-jay': () => svg(bird({ body: C.blue, wing: C.dblue, head: C.blue, belly: C.white, crest: C.blue, beak: C.dgrey, legs: C.dgrey, tail: C.dblue, throat: C.white, tailKind: 'long' })),
  canary: () => svg(bird({ body: C.yellow, wing: C.gold, head: C.yellow, beak: C.orange, tail: C.gold, cheek: C.orange })),
  'cardinal-bird': () => svg(bird({ body: C.dred, wing: C.red, head: C.dred, crest: C.dred, mask: C.black, beak: C.orange, tail: C.red, tailKind: 'long', beakKind: 'cone' })),
  finch: () => svg(bird({ body: C.sand, head: C.red, wing: C.brown, belly: C.cream, beak: C.pink, beakKind: 'cone', tail: C.dbrown })),
  kingfisher: () => svg(bird({ body: C.blue, wing: C.dblue, head: C.blue, belly: C.dorange, throat: C.white, beak: C.dgrey, beakKind: 'long', legs: C.red, tail: C.dblue, size: 0.9 })),
  magpie: () => svg(bird({ body: C.white, wing: C.dgrey, head: C.dgrey, tail: C.dgrey, tailKind: 'long', beak: C.dgrey, legs: C.dgrey })),
  pelican: () => svg(bird({ body: C.white, wing: C.lgrey, head: C.white, beak: C.orange, beakKind: 'pouch', tail: C.lgrey, legs: C.orange, hx: 26, hy: 24 })),
  robin: () => svg(bird({ body: C.brown, wing: C.dbrown, head: C.brown, belly: C.dorange, throat: C.dorange, beak: C.gold, tail: C.dbrown, legs: C.dbrown })),
  seagull: () => svg(bird({ body: C.white, wing: C.grey, head: C.white, beak: C.gold, beakKind: 'hook', tail: C.dgrey, legs: C.orange })),
  'crane-bird': () => svg(line('M36 50v16M42 50v16'), path('M30 20c-2 8 0 16 4 22', 'none'), ellipse(40, 44, 14, 9, C.white, -10), path('M46 40c6-2 14 2 18 8c-6 2-14 0-18-4z', C.dgrey),
    path('M30 20c-2 8 0 14 4 20l4-2c-4-6-6-12-4-18z', C.white), circle(30, 18, 6, C.white), patch('M27 13.5c2-2 4-2 6 0v2h-6z', C.red), poly([[25, 17], [10, 21], [25, 20]], C.gold), dot(29, 17, 1.4)),
  hummingbird: () => svg(path('M40 36c4-14 14-22 24-24c-2 10-10 20-24 24z', C.lblue), bird({ body: C.green, wing: C.lime, head: C.green, throat: C.dred, beakKind: 'needle', beak: C.dgrey, legs: null, tail: C.green, tailKind: 'fan', hx: 26, hy: 32, size: 0.8 }).slice(1)),
  toucan: () => svg(bird({ body: C.dgrey, wing: C.black, head: C.dgrey, throat: C.yellow, cheek: C.yellow, beak: C.orange, beakKind: 'big', tail: C.dgrey, legs: C.lblue, hx: 30, hy: 28 }), path('M19 28c-6 0-10 2-12 4c4 0 8 0 12-1z', C.dred)),
  woodpecker: () => svg(rect(52, 2, 14, 68, C.brown, 3), line('M56 16l4 2M58 50l4-2'), path('M30 50l-6 16l6-2l2-12z', C.dgrey), line('M40 56l8 2M38 60l8 2'), ellipse(36, 42, 12, 18, C.dgrey), path('M30 36c2 10 8 20 14 22c-2-8-2-16-2-22z', C.white),
    circle(38, 22, 10, C.white), path('M30 16c2-6 12-6 16 0c-4-2-12-2-16 0z', C.red), path('M34 14c2-4 10-4 12 2c-4-1-8-1-12-2z', C.red), poly([[46, 20], [56, 22], [46, 25]], C.dgrey), patch('M30 24h14v3h-14z', C.dgrey), dot(40, 20, 1.8)),
  lovebird: () => svg(bird({ body: C.lime, wing: C.green, head: C.orange, throat: C.gold, beak: C.red, beakKind: 'hook', tail: C.blue })),
  quail: () => svg(line('M34 56v8M42 56v8M31 64h6M39 64h6'), ellipse(38, 46, 18, 12, C.brown), ...[[30, 44], [36, 48], [42, 44], [46, 50], [34, 52]].map(([x, y]) => spot(x, y, 1.6, C.cream)),
    path('M34 42c6-4 16-4 20 2c-4 5-14 7-20 3z', C.dbrown), circle(24, 32, 9, C.brown), line('M24 23c-2-4 0-7 3-8'), circle(27, 14.5, 2, C.dgrey), patch('M17 32h10v2h-10z', C.white), poly([[16, 30], [11, 33], [16, 35]], C.dgrey), dot(22, 30, 1.6)),
  // A blue budgie with its white face: the parakeet of the same pool is the green one.
  budgie: () => svg(bird({ body: C.blue, wing: C.dblue, head: C.white, beak: C.gold, beakKind: 'hook', tail: C.dblue, tailKind: 'long', cheek: C.purple }), dot(20, 36, 1.2), dot(24, 37, 1.2)),
};
