// Where a finished document goes: through the shell's dialogs, or as the browser's downloads.
// The choice between the two is made here, and only here.
import { downloadBlob, downloadImages } from "./download";
import { chooseImageFolder, savePdfToChosenPath, writeImagesToFolder } from "./shellSave";
import { isShell } from "./shellOps";

export { isShell };
export { downloadBlob, downloadImages } from "./download";
export {
  chooseImageFolder,
  fileErrorReason,
  SaveError,
  saveImagesToFolder,
  savePdfToChosenPath,
  savePdfWithDialog,
  writeImagesToFolder,
} from "./shellSave";
export { getExportFormat, setExportFormat, exportFormatKey, type ExportFormat } from "./exportFormat";
export { lastSaveDirKey } from "./savePaths";

/** A saved PDF: the path the shell wrote, or null for the browser's download. */
export interface SavedPdf {
  path: string | null;
}

/** Where pictures go, chosen before they are drawn: a folder in the shell, the downloads in a browser. */
export interface ImageTarget {
  /** The folder chosen in the shell; null for downloads. */
  folder: string | null;
  /** Saves the pictures; only the shell's writes report each one saved. A failed write rejects. */
  save(images: Uint8Array[], baseName: string, onSaved?: (saved: number, count: number) => void): Promise<void>;
}

// Null when the user cancelled the dialog; a failed write rejects.
export async function savePdfFile(bytes: Uint8Array, fileName: string): Promise<SavedPdf | null> {
  if (!isShell()) {
    downloadBlob(bytes, fileName);
    return { path: null };
  }
  const path = await savePdfToChosenPath(bytes, fileName);
  return path === null ? null : { path };
}

// Null when the user cancelled the folder dialog (or gave several folders).
export async function chooseImageTarget(count: number): Promise<ImageTarget | null> {
  if (!isShell()) return { folder: null, save: (images, baseName) => downloadImages(images, baseName) };
  const folder = await chooseImageFolder(count);
  if (!folder) return null;
  return { folder, save: (images, baseName, onSaved) => writeImagesToFolder(folder, images, baseName, onSaved) };
}

// True when saved, false when the user cancelled the dialog.
export async function savePdf(bytes: Uint8Array, fileName: string): Promise<boolean> {
  return (await savePdfFile(bytes, fileName)) !== null;
}

export async function saveImages(images: Uint8Array[], baseName: string): Promise<boolean> {
  const target = await chooseImageTarget(images.length);
  if (!target) return false;
  await target.save(images, baseName);
  return true;
}
