// Path rules of the save dialogs. Paths come in the platform's own form ("/" or "\").
export const lastSaveDirKey = "mirelo_last_save_dir";

export function separatorOf(path: string): "/" | "\\" {
  return path.includes("/") ? "/" : "\\";
}

// The folder part of a chosen file path: everything before its last separator.
export function folderOf(path: string): string {
  const sep = separatorOf(path);
  const at = path.lastIndexOf(sep);
  return at < 0 ? "" : path.slice(0, at);
}

export function defaultSavePath(lastDir: string | null, downloadDir: string | null, fileName: string): string {
  if (lastDir) return `${lastDir}/${fileName}`;
  if (downloadDir) return `${downloadDir}/${fileName}`;
  return fileName;
}
