import { invoke, isShell } from "./shellOps";
import { readKey, removeKey, writeKey } from "../service/storage";

export type PrinterStatus = "idle" | "printing" | "disabled" | "unknown";

export interface PrinterInfo {
  name: string;
  status: PrinterStatus;
  is_default: boolean;
}

export type PrinterPickReason = "default" | "preferred-unavailable" | "no-preference" | "print-failed";

export const preferredPrinterKey = "mirelo.printer.preferred";

export const printerStatusLabels: Record<PrinterStatus, { label: string; color: string }> = {
  idle: { label: "可用", color: "#059669" },
  printing: { label: "正在打印", color: "#2563EB" },
  disabled: { label: "离线 / 暂停", color: "#EF4444" },
  unknown: { label: "状态未知", color: "#D97706" },
};

export function statusLabel(status: string): { label: string; color: string } {
  return Object.prototype.hasOwnProperty.call(printerStatusLabels, status)
    ? printerStatusLabels[status as PrinterStatus]
    : printerStatusLabels.unknown;
}

export function getPreferredPrinter(): string | null {
  const name = readKey(preferredPrinterKey);
  return name && name.trim() ? name : null;
}

export function setPreferredPrinter(name: string | null): void {
  if (name) writeKey(preferredPrinterKey, name);
  else removeKey(preferredPrinterKey);
}

export async function listPrinters(): Promise<PrinterInfo[]> {
  return (await readPrinters()) ?? [];
}

// The same list, or null when it could not be read (outside the shell, or the command failed),
// for callers that must not take "could not ask" for "no such printer".
export async function readPrinters(): Promise<PrinterInfo[] | null> {
  if (!isShell()) return null;
  try {
    const list = await invoke<PrinterInfo[]>("list_printers");
    const printers = Array.isArray(list) ? list : [];
    console.info("[printers] list count=", printers.length);
    return printers;
  } catch (err) {
    console.warn("[printers] list_printers failed", err);
    return null;
  }
}
