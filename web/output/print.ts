import { downloadBlob } from "./download";
import { pdfToImages } from "./framework";
import { safeFileName } from "./names";
import { getPreferredPrinter, type PrinterPickReason } from "./printers";
import { BaseDirectory, invoke, isShell, joinPath, mkdir, resolveDirectory, writeFile } from "./shellOps";

export interface PrintOptions {
  // Opens the printer picker; resolves with the picked name, or nothing when it was closed.
  onNeedsPick?: (reason: PrinterPickReason, hint?: string) => Promise<string | null | undefined>;
  // The printer the viewer's dialog opens with: absent means the stored preference, null the
  // system's default.
  printer?: string | null;
}

export const printStyleId = "qz-print-style";
export const printZoneId = "qz-print-zone";
const printTimeoutMs = 60_000;

// Auto height keeps each image at its page's proportion; a fixed 297mm spills one pixel over
// and prints blank pages in between. A 595 x 842 pt page is a hair taller than A4 too, so
// the image is also held to one page height (object-fit keeps its proportion).
const printCss = `
#${printZoneId} { display: none; }
@media print {
  body > *:not(#${printZoneId}) { display: none !important; }
  html, body { margin: 0 !important; padding: 0 !important; background: #fff !important; }
  #${printZoneId} { display: block !important; margin: 0; padding: 0; }
  #${printZoneId} img {
    display: block; width: 100%; height: auto; max-height: 100vh; object-fit: contain; margin: 0; padding: 0;
    break-inside: avoid; page-break-inside: avoid;
    break-after: page; page-break-after: always;
  }
  #${printZoneId} img:last-child { break-after: auto; page-break-after: auto; }
  @page { size: A4 portrait; margin: 0; }
}
`;

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export function ensurePrintStyle(): HTMLStyleElement {
  const existing = document.getElementById(printStyleId);
  if (existing instanceof HTMLStyleElement) return existing;
  const style = document.createElement("style");
  style.id = printStyleId;
  style.textContent = printCss;
  document.head.appendChild(style);
  return style;
}

// Settles on load or error; an image that is already complete has done one of the two.
function settled(img: HTMLImageElement): Promise<void> {
  if (img.complete) return Promise.resolve();
  return new Promise((resolve) => {
    img.addEventListener("load", () => resolve(), { once: true });
    img.addEventListener("error", () => resolve(), { once: true });
  });
}

export async function printInPage(bytes: Uint8Array, fileName: string): Promise<boolean> {
  let images: Uint8Array[];
  try {
    images = await pdfToImages(bytes, { scale: 3 });
    console.info("[exportTools] pdf->images done, pages=", images.length);
  } catch (err) {
    console.warn("[exportTools] pdf->image failed, fallback to download", err);
    downloadBlob(bytes, fileName);
    return true;
  }
  if (images.length === 0) {
    console.warn("[exportTools] no pages rendered, fallback to download");
    downloadBlob(bytes, fileName);
    return true;
  }

  ensurePrintStyle();
  const zone = document.createElement("div");
  zone.id = printZoneId;
  const urls = images.map((png) => URL.createObjectURL(new Blob([png as BlobPart], { type: "image/png" })));
  const imgs = urls.map((url, i) => {
    const img = document.createElement("img");
    img.alt = `第 ${i + 1} 页`;
    img.src = url;
    zone.appendChild(img);
    return img;
  });
  document.body.appendChild(zone);
  await Promise.all(imgs.map(settled));

  console.info("[exportTools] triggering window.print() pages=", images.length);
  return new Promise<boolean>((resolve) => {
    let done = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const cleanup = () => {
      if (done) return;
      done = true;
      if (timer !== undefined) clearTimeout(timer);
      window.removeEventListener("afterprint", cleanup);
      zone.remove();
      for (const url of urls) URL.revokeObjectURL(url);
      resolve(true);
    };
    window.addEventListener("afterprint", cleanup);
    timer = setTimeout(cleanup, printTimeoutMs);
    try {
      window.print();
    } catch (err) {
      console.warn("[exportTools] window.print() threw", err);
      cleanup();
    }
  });
}

// True once a road has taken the document; false when the user cancelled the viewer's dialog.
export async function printPdf(bytes: Uint8Array, fileName: string, options: PrintOptions = {}): Promise<boolean> {
  const withExt = fileName.endsWith(".pdf") ? fileName : `${fileName}.pdf`;
  // The name becomes part of a path under the cache folder; callers may pass outside text.
  const name = safeFileName(withExt, "print.pdf");
  if (!isShell()) return printInPage(bytes, name);

  try {
    await mkdir("prints", { baseDir: BaseDirectory.AppCache, recursive: true });
  } catch {
    // usually exists already
  }

  let path: string;
  try {
    await writeFile(`prints/${name}`, bytes, { baseDir: BaseDirectory.AppCache });
    path = await joinPath(await resolveDirectory(BaseDirectory.AppCache), "prints", name);
  } catch (err) {
    console.warn("[exportTools] write pdf for native dialog failed", err);
    return printInPage(bytes, name);
  }

  try {
    const args: Record<string, unknown> = { path };
    const printer = options.printer === undefined ? getPreferredPrinter() : options.printer;
    if (printer) args.printer = printer;
    const state = await invoke<string>("print_pdf_native_dialog", args);
    console.info("[exportTools] native print dialog state=", state);
    return state !== "cancelled";
  } catch (err) {
    console.warn(
      `[exportTools] native print dialog failed path=${path} err=${errorText(err)}, fallback to open_pdf_external`,
    );
  }

  try {
    await invoke<string>("open_pdf_external", { path });
    return true;
  } catch (err) {
    console.warn("[exportTools] open_pdf_external also failed, fallback to iframe print", err);
    return printInPage(bytes, name);
  }
}
