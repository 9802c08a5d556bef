// Scenes of the colouring pictures and poem posters: "HEX@x,y,size[,m]" or "draw:NAME@x,y,size[,m]"
// items drawn in order.
import fs from 'node:fs';
import path from 'node:path';
import { drawingsDir, loadCatalogue, placed, svgDocument, svgText, whitened } from './openmoji.mjs';

// An item is an OpenMoji hexcode or one of our drawings ("draw:NAME"), placed on the canvas.
const ITEM = /^([0-9A-F]{4,6}(?:-[0-9A-F]{4,6})*|draw:[a-z0-9][a-z0-9-]*)@([\d.]+),([\d.]+),([\d.]+)(,m)?$/;

export function parseScene(text) {
  const items = (text || '').split(/\s+/).filter(Boolean).map((tok) => {
    const m = ITEM.exec(tok);
    if (!m) throw new Error(`bad scene item "${tok}"`);
    if (m[1].startsWith('draw:')) {
      if (!fs.existsSync(path.join(drawingsDir, `${m[1].slice(5)}.svg`))) throw new Error(`missing picture file for ${m[1]}`);
    } else if (!loadCatalogue().has(m[1])) {
      throw new Error(`unknown OpenMoji picture ${m[1]}`);
    }
    const [x, y, size] = [m[2], m[3], m[4]].map(Number);
    if (x < 0 || x > 1 || y < 0 || y > 1 || size <= 0 || size > 1) throw new Error(`scene item out of the canvas "${tok}"`);
    return { hex: m[1], x, y, size, mirror: Boolean(m[5]) };
  });
  return items.length ? items : null;
}

// Line drawing with white insides and a transparent outside, width x height pixels.
export function sceneSvg(items, width, height) {
  const body = items.map((it) => {
    const px = it.size * width;
    return placed(whitened(svgText(it.hex, 'color')), it.x * width - px / 2, it.y * height - px / 2, px, it.mirror);
  });
  return svgDocument(width, height, body.join(''));
}
