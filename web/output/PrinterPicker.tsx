import { CircleCheck, Check, Printer, RefreshCw, TriangleAlert, X } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { cn, useDialogFocus } from "../shell/ui";
import {
  getPreferredPrinter,
  listPrinters,
  setPreferredPrinter,
  statusLabel,
  type PrinterInfo,
  type PrinterPickReason,
} from "./printers";

export interface PrinterPickerProps {
  open: boolean;
  reason?: PrinterPickReason;
  preferredHint?: string | null;
  onPicked: (name: string | null) => void;
  onClose: () => void;
}

type Notice = { tone: "amber" | "red"; text: string };

export function pickerNotice(reason: PrinterPickReason, hint?: string | null): Notice | null {
  switch (reason) {
    case "preferred-unavailable":
      return { tone: "amber", text: `上次选的打印机${hint ? `「${hint}」` : ""}当前不可用，换一个再试。` };
    case "no-preference":
      return { tone: "amber", text: "尚未选过打印机，或系统默认打印机不可用，请先选一台。" };
    case "print-failed":
      return { tone: "red", text: "刚才那次打印失败了，可能是打印机离线。换一台或检查打印机后重试。" };
    default:
      return null;
  }
}

export interface PrinterOptionProps {
  title: string;
  subtitle?: ReactNode;
  checked: boolean;
  disabled?: boolean;
  onClick: () => void;
}

export function PrinterOption({ title, subtitle, checked, disabled = false, onClick }: PrinterOptionProps) {
  const on = checked && !disabled;
  return (
    <button
      type="button"
      role="radio"
      aria-checked={on}
      aria-disabled={disabled}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "flex w-full items-center gap-2 rounded-md border px-3 py-2 text-left transition-colors",
        on && "border-primary bg-[#EFF6FF]",
        disabled && "cursor-not-allowed border-line bg-line2 text-muted-foreground opacity-70",
        !on && !disabled && "border-line hover:bg-line2",
      )}
    >
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium">{title}</span>
        {subtitle && <span className="mt-0.5 block text-xs text-muted-foreground">{subtitle}</span>}
      </span>
      {on && <CircleCheck size={16} className="shrink-0 text-primary" />}
    </button>
  );
}

export function PrinterPicker({ open, reason = "default", preferredHint, onPicked, onClose }: PrinterPickerProps) {
  const [printers, setPrinters] = useState<PrinterInfo[]>([]);
  const [loading, setLoading] = useState(false);
  const [selection, setSelection] = useState<string | null>(null);

  const refresh = async () => {
    setLoading(true);
    try {
      setPrinters(await listPrinters());
    } catch {
      setPrinters([]);
    } finally {
      setLoading(false);
    }
  };

  useEffect(() => {
    if (!open) return;
    setSelection(getPreferredPrinter());
    void refresh();
  }, [open]);
  const dialog = useRef<HTMLDivElement | null>(null);
  useDialogFocus(dialog, open, onClose);

  if (!open) return null;
  const notice = pickerNotice(reason, preferredHint);

  const save = () => {
    setPreferredPrinter(selection);
    console.info("[printer-picker] saved preferred=", selection ?? "(system default)");
    onPicked(selection);
  };

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center">
      <div data-testid="printer-picker-backdrop" className="absolute inset-0 animate-fade-in bg-black/30" onClick={onClose} />
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-label="选择打印机"
        tabIndex={-1}
        className="relative flex w-[420px] max-w-full flex-col rounded-2xl bg-white shadow-2xl outline-none"
      >
        <header className="flex items-center gap-2 border-b border-line px-5 py-4">
          <Printer size={18} className="text-primary" />
          <h2 className="flex-1 text-base font-semibold text-ink">选择打印机</h2>
          <button type="button" aria-label="关闭" onClick={onClose} className="rounded p-1 text-muted hover:bg-line2">
            <X size={16} />
          </button>
        </header>
        <div className="flex max-h-[60vh] flex-col gap-3 overflow-y-auto px-5 py-4">
          {notice && (
            <div
              role="note"
              className={cn(
                "flex items-start gap-2 rounded-lg border px-3 py-2 text-xs",
                notice.tone === "amber"
                  ? "border-[#FDE68A] bg-[#FFFBEB] text-[#92400E]"
                  : "border-[#FECACA] bg-[#FEF2F2] text-[#B91C1C]",
              )}
            >
              <TriangleAlert size={14} className="mt-px shrink-0" />
              <span>{notice.text}</span>
            </div>
          )}
          <div className="flex items-center justify-between">
            <span className="text-xs text-muted-foreground">{loading ? "扫描中..." : `${printers.length} 台打印机`}</span>
            <button
              type="button"
              onClick={() => void refresh()}
              disabled={loading}
              className="inline-flex items-center gap-1 text-xs text-primary hover:underline disabled:cursor-not-allowed disabled:opacity-60"
            >
              <RefreshCw size={12} className={cn(loading && "animate-spin")} />
              刷新
            </button>
          </div>
          <div role="radiogroup" className="flex flex-col gap-1.5">
            <PrinterOption
              title="使用系统默认"
              subtitle="不指定打印机，由系统选择"
              checked={selection === null}
              onClick={() => setSelection(null)}
            />
            {printers.map((p, i) => {
              const st = statusLabel(p.status);
              const disabled = p.status === "disabled";
              return (
                <PrinterOption
                  key={`${i}:${p.name}`}
                  title={p.name}
                  subtitle={
                    <span className="inline-flex items-center gap-1.5">
                      <span style={{ color: st.color }}>{st.label}</span>
                      {p.is_default && (
                        <span className="rounded border border-[#BFDBFE] bg-[#EFF6FF] px-1 text-[10px] leading-4 text-[#2563EB]">
                          系统默认
                        </span>
                      )}
                    </span>
                  }
                  checked={selection === p.name}
                  disabled={disabled}
                  onClick={() => !disabled && setSelection(p.name)}
                />
              );
            })}
          </div>
        </div>
        <footer className="flex justify-end gap-2 border-t border-line px-5 py-3">
          <button
            type="button"
            onClick={onClose}
            className="h-9 rounded-md border border-line bg-white px-4 text-sm text-ink hover:bg-line2"
          >
            取消
          </button>
          <button
            type="button"
            onClick={save}
            className="inline-flex h-9 items-center gap-1.5 rounded-md bg-primary px-4 text-sm font-medium text-white hover:bg-primary-hover"
          >
            <Check size={14} />
            保存并使用
          </button>
        </footer>
      </div>
    </div>
  );
}
