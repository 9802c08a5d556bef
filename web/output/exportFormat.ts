import { readKey, writeKey } from "../service/storage";

export type ExportFormat = "pdf" | "image";

export const exportFormatKey = "mirelo.export.preferred_format";

export function getExportFormat(): ExportFormat {
  return readKey(exportFormatKey) === "image" ? "image" : "pdf";
}

export function setExportFormat(format: ExportFormat): void {
  writeKey(exportFormatKey, format);
}
