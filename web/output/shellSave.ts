// Saving inside the shell: the save and folder dialogs, and the writes into what was chosen.
import { imageFileName, safeFileName } from "./names";
import { defaultSavePath, folderOf, lastSaveDirKey, separatorOf } from "./savePaths";
import { BaseDirectory, openDialog, resolveDirectory, saveDialog, writeFile } from "./shellOps";
import { readKey, writeKey } from "../service/storage";

// errno numbers as the host writes them: "<message> (os error N)"
const osReasons: Record<number, string> = {
  1: "没有权限写入",
  2: "文件夹不存在",
  13: "没有权限写入",
  17: "同名文件已存在",
  20: "路径中有一段不是文件夹",
  21: "这是一个文件夹，不能当作文件写入",
  28: "磁盘空间不足",
  30: "这是只读的位置",
  36: "文件名太长",
  122: "超出磁盘配额",
};

/** Why a file could not be written, in the words a parent reads. */
export function fileErrorReason(err: unknown): string {
  const text = err instanceof Error ? err.message : String(err);
  if (/forbidden path|not allowed/i.test(text)) return "这个位置不允许保存，请选“下载”“文档”“桌面”里的文件夹";
  const code = /\(os error (\d+)\)/.exec(text);
  if (code && osReasons[Number(code[1])]) return osReasons[Number(code[1])]!;
  if (/no such file or directory/i.test(text)) return osReasons[2]!;
  if (/permission denied/i.test(text)) return osReasons[13]!;
  if (/no space left/i.test(text)) return osReasons[28]!;
  if (/read-only/i.test(text)) return osReasons[30]!;
  return "写入失败";
}

/** A failed write as the error the drawer shows: which folder, and why. */
export class SaveError extends Error {
  constructor(
    readonly folder: string,
    readonly cause: unknown,
  ) {
    super(`无法保存到「${folder || "所选位置"}」：${fileErrorReason(cause)}`);
    this.name = "SaveError";
  }
}

async function writeInto(folder: string, path: string, bytes: Uint8Array): Promise<void> {
  try {
    await writeFile(path, bytes);
  } catch (err) {
    console.warn("[save] write_failed path=", path, err);
    throw new SaveError(folder, err);
  }
}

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
  await writeInto(folderOf(chosen), chosen, bytes);
  const folder = folderOf(chosen);
  if (folder) writeKey(lastSaveDirKey, folder);
  return chosen;
}

/** The folder dialog for `count` pictures: the chosen folder, or null when cancelled (or several were given). */
export async function chooseImageFolder(count: number): Promise<string | null> {
  const defaultPath = readKey(lastSaveDirKey) || (await downloadFolder()) || undefined;
  const picked = await openDialog({
    directory: true,
    defaultPath,
    title: `选择保存位置（共 ${count} 张）`,
  });
  const folder = Array.isArray(picked) ? (picked.length === 1 ? picked[0] : null) : picked;
  return folder || null;
}

/**
 * Writes the pictures into a folder chosen before, remembers the folder, and reports each one
 * written. A failed write rejects with a `SaveError` naming the folder and the reason.
 */
export async function writeImagesToFolder(
  folder: string,
  images: Uint8Array[],
  baseName: string,
  onWritten?: (written: number, count: number) => void,
): Promise<void> {
  const sep = separatorOf(folder);
  // The base may come from outside text (a topic's title); keep each file inside the folder.
  const base = safeFileName(baseName, "image");
  for (let i = 0; i < images.length; i++) {
    await writeInto(folder, folder + sep + imageFileName(base, i, images.length), images[i]!);
    onWritten?.(i + 1, images.length);
  }
  writeKey(lastSaveDirKey, folder);
}

// The chosen folder, or null when the dialog was cancelled (or gave several folders).
export async function saveImagesToFolder(images: Uint8Array[], baseName: string): Promise<string | null> {
  const folder = await chooseImageFolder(images.length);
  if (!folder) return null;
  await writeImagesToFolder(folder, images, baseName);
  return folder;
}
