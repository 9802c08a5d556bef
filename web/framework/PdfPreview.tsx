import { createContext, useContext, useEffect, useRef, useState } from "react";
import type { GenerateOptions, MissingPicture } from "./contract";
import { buildSheet } from "./sheetBuild";

/** Lets the holder of a preview (the drawer) hear what it could not draw and ask for a fresh build. */
export interface PreviewPictures {
  /** A new value rebuilds the preview, asking again for pictures that failed. */
  retry: number;
  onMissing: (missing: MissingPicture[]) => void;
}

export const PreviewPicturesContext = createContext<PreviewPictures | null>(null);

/** The stamp options the holder's documents carry (the child's name and date), so the preview
 * shows the page the PDF will hold. None: no stamp. */
export const PreviewStampContext = createContext<Pick<GenerateOptions, "personalization" | "showPersonalization"> | null>(null);

export interface PdfPreviewProps<P> {
  /** The generator's code: the document worker builds by it. */
  code: string;
  /** The generator's builder, for a preview built on the page when no worker can run. */
  generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>;
  params: P;
  page: number;
  ratio?: string;
  debounceMs?: number;
}

export function PdfPreview<P>({ code, generatePdf, params, page, ratio = "210/297", debounceMs = 350 }: PdfPreviewProps<P>) {
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const key = JSON.stringify(params);
  // The latest params object for the key; the effect runs on the key, not identity.
  const paramsRef = useRef(params);
  paramsRef.current = params;
  const builderRef = useRef(generatePdf);
  builderRef.current = generatePdf;
  const pictures = useContext(PreviewPicturesContext);
  const picturesRef = useRef(pictures);
  picturesRef.current = pictures;
  const retry = pictures?.retry ?? 0;
  const stamp = useContext(PreviewStampContext);
  const stampRef = useRef(stamp);
  stampRef.current = stamp;
  const stampKey = JSON.stringify(stamp ?? null);

  useEffect(() => {
    let stale = false;
    const timer = setTimeout(async () => {
      setError(null);
      setLoading(true);
      try {
        const { bytes, missingPictures } = await buildSheet({ code, generatePdf: builderRef.current }, paramsRef.current, { ...stampRef.current });
        if (stale) return;
        picturesRef.current?.onMissing(missingPictures);
        const { pdfjs } = await import("./pdfjs");
        if (stale) return;
        const doc = await pdfjs.getDocument({ data: bytes.slice() }).promise;
        try {
          if (stale) return;
          const n = Math.min(Math.max(1, page), doc.numPages);
          const pdfPage = await doc.getPage(n);
          const canvas = canvasRef.current;
          const ctx = canvas?.getContext("2d");
          if (stale || !canvas || !ctx) return;
          const cssWidth = canvas.parentElement?.clientWidth || 240;
          const dpr = window.devicePixelRatio || 1;
          const scale = (cssWidth / pdfPage.getViewport({ scale: 1 }).width) * dpr;
          const viewport = pdfPage.getViewport({ scale });
          // Drawn off screen first: the shown page stays until the new one is complete.
          const next = document.createElement("canvas");
          const nextCtx = next.getContext("2d");
          if (!nextCtx) return;
          next.width = Math.ceil(viewport.width);
          next.height = Math.ceil(viewport.height);
          await pdfPage.render({ canvas: next, canvasContext: nextCtx, viewport }).promise;
          if (stale) return;
          canvas.width = next.width;
          canvas.height = next.height;
          canvas.style.width = `${canvas.width / dpr}px`;
          canvas.style.height = `${canvas.height / dpr}px`;
          ctx.clearRect(0, 0, canvas.width, canvas.height);
          ctx.drawImage(next, 0, 0);
        } finally {
          await doc.destroy();
        }
        if (!stale) setLoading(false);
      } catch (err) {
        if (stale) return;
        console.error("[pdf-preview] render_failed", err);
        setError(err instanceof Error ? err.message : String(err));
        setLoading(false);
      }
    }, debounceMs);
    return () => {
      stale = true;
      clearTimeout(timer);
    };
  }, [code, key, page, debounceMs, retry, stampKey]);

  return (
    <div className="relative mx-auto w-full max-w-[240px]" style={{ aspectRatio: ratio }} data-testid="pdf-preview">
      <canvas ref={canvasRef} className="block h-auto w-full rounded-md bg-white" />
      {loading && (
        <span className="pointer-events-none absolute right-1.5 top-1.5 rounded bg-black/40 px-1.5 py-0.5 text-[10px] text-white">
          刷新中…
        </span>
      )}
      {error !== null && (
        <div className="absolute inset-0 flex items-center justify-center bg-white/80 text-center text-xs text-red-600">
          预览出错：{error}
        </div>
      )}
    </div>
  );
}
