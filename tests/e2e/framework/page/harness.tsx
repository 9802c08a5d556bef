// A page that puts the framework's browser-side pieces within reach of the test.
import { useState } from "react";
import { createRoot } from "react-dom/client";
import type { GenerateOptions } from "../../../../web/framework/contract";
import { PdfPreview } from "../../../../web/framework/PdfPreview";
import { pdfToImages } from "../../../../web/framework/pdfToImages";
import { fetchImage, PictureScope, removeWhiteBackground } from "../../../../web/framework/pictures";
import { arithmeticDefaults, generateArithmeticPdf, type ArithmeticParams } from "../../../../web/generators/math/arithmetic";

// One entry per document the preview asks for: a second drawing pass of the same document
// (after its missing pictures arrived) shares the first pass's options.
const builds: ArithmeticParams[] = [];
const documents = new WeakSet<object>();
const counted = (params: ArithmeticParams, options?: GenerateOptions) => {
  if (!options || !documents.has(options)) builds.push(params);
  if (options) documents.add(options);
  return generateArithmeticPdf(params, options);
};

let setParams: (p: ArithmeticParams) => void = () => {};
let setPage: (n: number) => void = () => {};

function App() {
  const [params, set] = useState<ArithmeticParams>({ ...arithmeticDefaults, pages: 2 });
  const [page, changePage] = useState(1);
  setParams = set;
  setPage = changePage;
  return (
    <div style={{ width: 240 }}>
      <PdfPreview code="arithmetic" generatePdf={counted} params={params} page={page} />
    </div>
  );
}

async function pngOf(w: number, h: number, paint: (ctx: OffscreenCanvasRenderingContext2D) => void): Promise<Uint8Array> {
  const canvas = new OffscreenCanvas(w, h);
  const ctx = canvas.getContext("2d")!;
  paint(ctx);
  return new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
}

async function pixels(png: Uint8Array) {
  const bitmap = await createImageBitmap(new Blob([png as BlobPart], { type: "image/png" }));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const ctx = canvas.getContext("2d")!;
  ctx.drawImage(bitmap, 0, 0);
  return { width: bitmap.width, height: bitmap.height, data: ctx.getImageData(0, 0, bitmap.width, bitmap.height).data };
}

const api = {
  builds: () => builds.map((p) => JSON.stringify(p)),
  setParams: (patch: Partial<ArithmeticParams>) => setParams({ ...arithmeticDefaults, pages: 2, ...patch }),
  setPage: (n: number) => setPage(n),
  canvasInk: () => {
    const c = document.querySelector("canvas")!;
    const d = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
    let ink = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i]! < 200 && d[i + 3]! > 0) ink++;
    return { width: c.width, height: c.height, ink, url: c.toDataURL() };
  },
  async pdfToImages() {
    const pdf = await generateArithmeticPdf({ ...arithmeticDefaults, pages: 2 });
    const progress: [number, number][] = [];
    const copy = pdf.slice();
    const pngs = await pdfToImages(pdf, { onProgress: (page, count) => progress.push([page, count]) });
    const sizes = [];
    for (const png of pngs) {
      const { width, height } = await pixels(png);
      sizes.push([width, height, png[1] === 0x50 && png[2] === 0x4e && png[3] === 0x47]);
    }
    const untouched = pdf.length === copy.length && pdf.every((b, i) => b === copy[i]);
    return { sizes, progress, untouched };
  },
  async whiteOneByOne() {
    const png = await pngOf(1, 1, (ctx) => {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, 1, 1);
    });
    const { data } = await pixels(await removeWhiteBackground(png));
    return [...data];
  },
  async flag() {
    // white margin, a red ring, a white square enclosed by the ring
    const png = await pngOf(9, 9, (ctx) => {
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(0, 0, 9, 9);
      ctx.fillStyle = "#d01020";
      ctx.fillRect(2, 2, 5, 5);
      ctx.fillStyle = "#ffffff";
      ctx.fillRect(3, 3, 3, 3);
    });
    const { data, width } = await pixels(await removeWhiteBackground(png));
    const alpha = (x: number, y: number) => data[(y * width + x) * 4 + 3];
    return { corner: alpha(0, 0), edge: alpha(8, 4), ring: alpha(2, 4), centre: alpha(4, 4), centreRed: data[(4 * width + 4) * 4] };
  },
  async fetchTwice(url: string) {
    const one = new PictureScope();
    const a = await fetchImage(url, one);
    const b = await fetchImage(url, one);
    // a later document asks again
    const c = await fetchImage(url, new PictureScope());
    return [a, b, c];
  },
};

(window as unknown as { __fw: typeof api }).__fw = api;
createRoot(document.getElementById("root")!).render(<App />);
