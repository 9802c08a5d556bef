// The posters' text is drawn by librsvg, which finds fonts through fontconfig. When the family is
// missing, or lacks a character, it silently falls back (to another font or to boxes), so the build
// asks fontconfig first and refuses to make posters it would print wrong.
import { spawnSync } from 'node:child_process';

export const POSTER_FONT = 'LXGW WenKai Mono';

function fcMatch(pattern, format) {
  const res = spawnSync('fc-match', ['-f', format, pattern], { encoding: 'utf8' });
  if (res.error || res.status !== 0) {
    throw new Error(`[content] cannot run fc-match (Debian package fontconfig): ${res.error?.message || res.stderr.trim()}`);
  }
  return res.stdout;
}

// "20-7e a0 4e00-9fff" as a test of one code point.
export function parseCharset(text) {
  const ranges = text.trim().split(/\s+/).filter(Boolean).map((r) => {
    const [a, b = a] = r.split('-').map((h) => parseInt(h, 16));
    if (!Number.isFinite(a) || !Number.isFinite(b)) throw new Error(`[content] unreadable fontconfig charset "${r}"`);
    return [a, b];
  });
  return (cp) => ranges.some(([a, b]) => cp >= a && cp <= b);
}

// Throws unless fontconfig resolves the family (in each weight) to itself and it covers every character of text.
export function checkFont(family, text, weights = ['regular', 'bold']) {
  const hint = 'the posters would print in another font or as boxes; install fonts-lxgw-wenkai';
  for (const weight of weights) {
    const pattern = `${family}:weight=${weight}`;
    const got = fcMatch(pattern, '%{family}');
    if (!got.split(',').includes(family)) throw new Error(`[content] font "${pattern}" not found (fontconfig gives "${got}"): ${hint}`);
    const has = parseCharset(fcMatch(pattern, '%{charset}'));
    const missing = [...new Set(text.replace(/\s/g, ''))].filter((ch) => !has(ch.codePointAt(0)));
    if (missing.length) throw new Error(`[content] font "${pattern}" lacks ${missing.join(' ')}: ${hint}`);
  }
}
