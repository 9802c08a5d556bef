// Saving in a plain browser: each file is a download.
import { imageFileName } from "./names";

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export function downloadBlob(bytes: Uint8Array, fileName: string, contentType = "application/pdf"): void {
  const blob = new Blob([bytes as BlobPart], { type: contentType });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export async function downloadImages(images: Uint8Array[], baseName: string): Promise<void> {
  for (let i = 0; i < images.length; i++) {
    if (i > 0) await sleep(200);
    downloadBlob(images[i], imageFileName(baseName, i, images.length), "image/png");
  }
}
