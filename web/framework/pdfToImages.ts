// pdf.js needs a DOM; loaded on first use so Node can import the generators.
const loadPdfjs = () => import("./pdfjs").then((m) => m.pdfjs);

export interface PdfToImagesOptions {
  scale?: number;
  onProgress?: (page: number, pageCount: number) => void;
}

/** One PNG per page, in page order; the caller's buffer is left alone. */
export async function pdfToImages(bytes: Uint8Array, options: PdfToImagesOptions = {}): Promise<Uint8Array[]> {
  const scale = options.scale ?? 3;
  const pdfjs = await loadPdfjs();
  const doc = await pdfjs.getDocument({ data: bytes.slice() }).promise;
  try {
    const canvas = document.createElement("canvas");
    const ctx = canvas.getContext("2d");
    if (!ctx) throw new Error("无法创建 canvas 2d 上下文");
    const out: Uint8Array[] = [];
    for (let n = 1; n <= doc.numPages; n++) {
      const page = await doc.getPage(n);
      const viewport = page.getViewport({ scale });
      canvas.width = Math.ceil(viewport.width);
      canvas.height = Math.ceil(viewport.height);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      await page.render({ canvas, canvasContext: ctx, viewport }).promise;
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
      if (!blob) throw new Error(`第 ${n} 页 toBlob 返回空`);
      out.push(new Uint8Array(await blob.arrayBuffer()));
      options.onProgress?.(n, doc.numPages);
    }
    return out;
  } finally {
    await doc.destroy();
  }
}
