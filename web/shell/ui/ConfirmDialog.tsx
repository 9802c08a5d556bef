// The application's own question before something is undone for good (never the browser's confirm).
import { useRef } from "react";
import { Button } from "./Button";
import { useDialogFocus } from "./dialogFocus";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  text?: string;
  confirmLabel: string;
  onConfirm: () => void;
  onCancel: () => void;
}

/** A small modal question with "取消" and a red confirm button; Escape and the backdrop cancel. */
export function ConfirmDialog({ open, title, text, confirmLabel, onConfirm, onCancel }: ConfirmDialogProps) {
  const dialog = useRef<HTMLDivElement | null>(null);
  useDialogFocus(dialog, open, onCancel);
  if (!open) return null;
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center">
      <div className="absolute inset-0 animate-fade-in bg-black/30" onClick={onCancel} data-testid="confirm-backdrop" />
      <div
        ref={dialog}
        role="alertdialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        className="relative w-[360px] max-w-full animate-fade-in rounded-2xl bg-white p-5 shadow-2xl outline-none"
      >
        <h2 className="break-words text-base font-semibold text-ink">{title}</h2>
        {text && <p className="mt-2 text-sm text-muted">{text}</p>}
        <div className="mt-4 flex justify-end gap-2">
          <Button variant="outline" data-autofocus onClick={onCancel}>
            取消
          </Button>
          <Button className="bg-red-600 hover:bg-red-700 disabled:bg-red-600/50" onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      </div>
    </div>
  );
}
