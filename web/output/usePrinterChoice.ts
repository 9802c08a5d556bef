// The printer the drawer prints to: the stored preference, its trouble when the printer list
// says it has one, and the picker (opened by the user or by the print chain).
import { useEffect, useState } from "react";
import { getPreferredPrinter, readPrinters, type PrinterPickReason } from "./printers";
import { isShell } from "./shellOps";

interface PickRequest {
  reason: PrinterPickReason;
  hint?: string;
  resolve?: (name: string | null | undefined) => void;
}

// The preferred printer's trouble, when the printer list says it has one.
export type PrinterTrouble = "absent" | "disabled" | null;

export function usePrinterChoice(open: boolean) {
  const [name, setName] = useState<string | null>(() => getPreferredPrinter());
  const [trouble, setTrouble] = useState<PrinterTrouble>(null);
  const [pick, setPick] = useState<PickRequest | null>(null);

  // The footer warns before printing when the preferred printer is offline, paused or gone.
  const shell = isShell();
  useEffect(() => {
    setTrouble(null);
    if (!open || !shell || !name) return;
    let current = true;
    void readPrinters().then((list) => {
      // A list that could not be read says nothing about the printer.
      if (!current || !list) return;
      const found = list.find((p) => p.name === name);
      setTrouble(!found ? "absent" : found.status === "disabled" ? "disabled" : null);
    });
    return () => {
      current = false;
    };
  }, [open, shell, name]);

  // Resolves with the picked name (null for the system's default), or nothing when closed.
  const openPicker = (reason: PrinterPickReason, hint?: string) =>
    new Promise<string | null | undefined>((resolve) => setPick({ reason, hint, resolve }));
  const choose = () => setPick({ reason: "default" });
  const close = () => {
    pick?.resolve?.(undefined);
    setPick(null);
  };
  const picked = (chosen: string | null) => {
    setName(chosen);
    pick?.resolve?.(chosen);
    setPick(null);
  };
  return { shell, name, trouble, pick, openPicker, choose, close, picked };
}

export type PrinterChoice = ReturnType<typeof usePrinterChoice>;
