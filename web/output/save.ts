import { imageFileName, safeFileName } from "./names";
import { defaultSavePath, folderOf, lastSaveDirKey, separatorOf } from "./savePaths";
import { BaseDirectory, isShell, openDialog, resolveDirectory, saveDialog, writeFile } from "./shellOps";
import { readKey, writeKey } from "../service/storage";

export { isShell };
export { getExportFormat, setExportFormat, exportFormatKey, type ExportFormat } from "./exportFormat";
export { lastSaveDirKey } from "./savePaths";

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

async function downloadFolder(): Promise<string | null> {
  try {
    const dir = await resolveDirectory(BaseDirectory.Download);
    return dir || null;
  } catch {
    return null;
  }
}

// True when written, false when the user cancelled the dialog; a failed write rejects.
export async function savePdfWithDialog(bytes: Uint8Array, fileName: string): Promise<boolean> {
  return (await savePdfToChosenPath(bytes, fileName)) !== null;
}

// The same, answering the path written (so the caller can say where), or null when cancelled.
export async function savePdfToChosenPath(bytes: Uint8Array, fileName: string): Promise<string | null> {
  const lastDir = readKey(lastSaveDirKey);
  // The name may come from outside text (a topic's title): the offered path stays in the folder.
  const name = safeFileName(fileName, "sheet.pdf");
  const defaultPath = defaultSavePath(lastDir, lastDir ? null : await downloadFolder(), name);
  const chosen = await saveDialog({ defaultPath, filters: [{ name: "PDF 文档", extensions: ["pdf"] }] });
  if (!chosen) return null;
  await writeFile(chosen, bytes);
  const folder = folderOf(chosen);
  if (folder) writeKey(lastSaveDirKey, folder);
  return chosen;
}

// The chosen folder, or null when the dialog was cancelled (or gave several folders).
export async function saveImagesToFolder(images: Uint8Array[], baseName: string): Promise<string | null> {
  const defaultPath = readKey(lastSaveDirKey) || (await downloadFolder()) || undefined;
  const picked = await openDialog({
    directory: true,
    defaultPath,
    title: `选择保存位置（共 ${images.length} 张）`,
  });
  const folder = Array.isArray(picked) ? (picked.length === 1 ? picked[0] : null) : picked;
  if (!folder) return null;
  const sep = separatorOf(folder);
  // The base may come from outside text (a topic's title); keep each file inside the folder.
  const base = safeFileName(baseName, "image");
  for (let i = 0; i < images.length; i++) {
    await writeFile(folder + sep + imageFileName(base, i, images.length), images[i]);
  }
  writeKey(lastSaveDirKey, folder);
  return folder;
}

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

export async function savePdf(bytes: Uint8Array, fileName: string): Promise<boolean> {
  if (isShell()) return savePdfWithDialog(bytes, fileName);
  downloadBlob(bytes, fileName);
  return true;
}

export async function saveImages(images: Uint8Array[], baseName: string): Promise<boolean> {
  if (isShell()) return (await saveImagesToFolder(images, baseName)) !== null;
  await downloadImages(images, baseName);
  return true;
}
