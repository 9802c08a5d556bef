// What the user is told when a document could not draw some of its pictures.
import { ImageOff, RotateCcw } from "lucide-react";
import { useRef } from "react";
import { Button, useDialogFocus } from "../shell/ui";

export type HolesChoice = "retry" | "go" | "cancel";
export type HolesAction = "export" | "export-image" | "print";

export const holesNoticeText = (count: number) => `${count} 张图片未能加载`;

/** The line above a preview whose document has holes, with its retry button. */
export function HolesNotice({ count, onRetry }: { count: number; onRetry: () => void }) {
  return (
    <div role="status" className="mb-2 flex items-center justify-between gap-2 rounded-md border border-[#FCD34D] bg-[#FFFBEB] px-3 py-2 text-xs text-[#92400E]">
      <span className="flex min-w-0 items-center gap-1.5">
        <ImageOff size={14} className="shrink-0" />
        {holesNoticeText(count)}
      </span>
      <button type="button" onClick={onRetry} className="inline-flex shrink-0 items-center gap-1 font-medium text-primary hover:underline">
        <RotateCcw size={12} />
        重试
      </button>
    </div>
  );
}

const goLabel: Record<HolesAction, string> = { export: "仍然保存", "export-image": "仍然保存", print: "仍然打印" };

/** Asks before a document with holes is saved or printed. */
export function HolesDialog({ count, action, onChoice }: { count: number; action: HolesAction; onChoice: (c: HolesChoice) => void }) {
  const dialog = useRef<HTMLDivElement | null>(null);
  useDialogFocus(dialog, true, () => onChoice("cancel"));
  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center">
      <div className="absolute inset-0 animate-fade-in bg-black/30" onClick={() => onChoice("cancel")} />
      <div
        ref={dialog}
        role="alertdialog"
        aria-modal="true"
        aria-label={holesNoticeText(count)}
        tabIndex={-1}
        className="relative w-[360px] max-w-full rounded-2xl bg-white p-5 shadow-2xl outline-none"
      >
        <h2 className="flex items-center gap-2 text-base font-semibold text-ink">
          <ImageOff size={18} className="text-[#D97706]" />
          {holesNoticeText(count)}
        </h2>
        <p className="mt-2 text-sm text-muted">这些图片的位置会是空的。可以重试加载，或者照样{action === "print" ? "打印" : "保存"}。</p>
        <div className="mt-4 flex justify-end gap-2">
          <button type="button" onClick={() => onChoice("cancel")} className="h-9 rounded-md px-3 text-sm text-muted hover:bg-line2">
            取消
          </button>
          <button type="button" onClick={() => onChoice("go")} className="h-9 rounded-md border border-line bg-white px-3 text-sm font-medium text-ink hover:bg-line2">
            {goLabel[action]}
          </button>
          <Button data-autofocus onClick={() => onChoice("retry")} className="h-9">
            重试
          </Button>
        </div>
      </div>
    </div>
  );
}
