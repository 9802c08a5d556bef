// Puts the craft sheets' in-page outline rendering within reach of the test.
import { svgRasteriserReady } from "../../../../web/framework/svgRaster";
import { renderSvgPixels, tintOutline } from "../../../../web/generators/crafts/outlines";

function share(data: Uint8Array, test: (o: number) => boolean): number {
  let n = 0;
  for (let o = 0; o < data.length; o += 4) if (test(o)) n++;
  return n / (data.length / 4);
}

async function render(svgText: string) {
  const pixels = await renderSvgPixels(new TextEncoder().encode(svgText));
  if (!pixels) return null;
  const tinted = tintOutline(pixels, "#E91E63", null).image;
  return {
    width: pixels.width,
    height: pixels.height,
    ink: share(pixels.data, (o) => pixels.data[o + 3]! >= 32),
    tint: share(tinted.data, (o) => tinted.data[o] === 0xe9 && tinted.data[o + 1] === 0x1e && tinted.data[o + 2] === 0x63 && tinted.data[o + 3]! > 0),
    svgInDocument: document.querySelectorAll("svg, image, script[data-from-svg]").length,
  };
}

async function renderUrl(url: string) {
  const reply = await fetch(url);
  return render(await reply.text());
}

(window as unknown as { __crafts: unknown }).__crafts = { render, renderUrl, ready: svgRasteriserReady };
