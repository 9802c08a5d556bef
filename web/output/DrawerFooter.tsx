// The drawer's footer: the printer line (in the shell), the star, export and print, and the
// answer version's row. It only shows state and hands clicks back.
import { FileText, Image as ImageIcon, KeyRound, Printer, Star } from "lucide-react";
import { Button } from "../shell/ui";
import type { DrawerAction } from "./drawerHelpers";
import type { ExportFormat } from "./exportFormat";
import { SplitButton } from "./SplitButton";
import type { BusyButton } from "./useBusyAction";
import type { PrinterTrouble } from "./usePrinterChoice";

interface Actions {
  format: ExportFormat;
  busyButton: BusyButton | null;
  progress: string | null;
  /** Starts an action; `button` is the one that reads "处理中…" meanwhile. */
  onRun: (action: DrawerAction, withAnswer: boolean, button: BusyButton) => void;
  /** Keeps a format picked in a menu for the next export and the next drawer. */
  onFormat: (format: ExportFormat) => void;
}

// The answer version's buttons are buttons of their own, busy on their own.
function exportAs({ onRun }: Actions, format: ExportFormat, withAnswer: boolean) {
  onRun(format === "image" ? "export-image" : "export", withAnswer, withAnswer ? "answer-export" : "export");
}

function pickFormat(actions: Actions, format: ExportFormat, withAnswer: boolean) {
  actions.onFormat(format);
  exportAs(actions, format, withAnswer);
}

function print({ onRun }: Actions, withAnswer: boolean) {
  onRun("print", withAnswer, withAnswer ? "answer-print" : "print");
}

export interface DrawerFooterProps extends Actions {
  /** Null outside the shell, where the page cannot choose a printer. */
  printer: { name: string | null; trouble: PrinterTrouble; onChoose: () => void } | null;
  favorite: boolean;
  onFavorite: () => void;
  /** The star and export also wait for a favourite call. */
  locked: boolean;
  hasAnswer: boolean;
}

function PrinterLine({ name, trouble, onChoose }: NonNullable<DrawerFooterProps["printer"]>) {
  return (
    <div className="flex items-center justify-between gap-2 px-5 pt-2 text-[11px] text-muted">
      <span className="flex min-w-0 items-center gap-1">
        <Printer size={12} />
        打印机：
        <span className="max-w-[180px] truncate text-ink">{name ?? "系统默认"}</span>
        {trouble && (
          <span role="status" className="shrink-0 text-[#D97706]">
            {trouble === "disabled" ? "（离线 / 暂停）" : "（未找到）"}
          </span>
        )}
      </span>
      <button type="button" title="选择打印机" onClick={onChoose} className="text-primary hover:underline">
        切换
      </button>
    </div>
  );
}

function SheetRow(props: Omit<DrawerFooterProps, "printer" | "hasAnswer">) {
  const { favorite, onFavorite, locked, format, busyButton, progress } = props;
  return (
    <div className="flex items-center gap-2 px-5 py-3">
      <button
        type="button"
        title={favorite ? "取消收藏" : "收藏"}
        aria-pressed={favorite}
        disabled={locked}
        onClick={onFavorite}
        className="inline-flex h-10 w-10 shrink-0 items-center justify-center rounded-md border border-line bg-white hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60"
      >
        <Star size={18} className={favorite ? "fill-[#F59E0B] text-[#F59E0B]" : "text-muted-foreground"} />
      </button>
      <SplitButton
        height="h-10"
        className="min-w-0 flex-1"
        main={
          format === "image" ? (
            <>
              <ImageIcon size={16} />
              {" 导出图片"}
            </>
          ) : (
            <>
              <FileText size={16} />
              {" 导出 PDF"}
            </>
          )
        }
        arrowLabel="切换导出格式"
        entries={[
          { format: "pdf", label: "导出 PDF", hint: "1 个文件" },
          { format: "image", label: "导出图片", hint: "每页一张" },
        ]}
        disabled={locked}
        loading={busyButton === "export"}
        loadingText={progress}
        onMain={() => exportAs(props, format, false)}
        onPick={(f) => pickFormat(props, f, false)}
      />
      <Button loading={busyButton === "print"} disabled={busyButton !== null} onClick={() => print(props, false)} className="h-10 shrink-0">
        <Printer size={16} />
        {" 立即打印"}
      </Button>
    </div>
  );
}

function AnswerRow(props: Actions) {
  const { format, busyButton, progress } = props;
  const busy = busyButton !== null;
  return (
    <div className="flex items-center gap-2 px-5 pb-3">
      <span className="inline-flex shrink-0 items-center gap-1 text-[10px] text-muted-foreground">
        <KeyRound size={12} />
        答案版
      </span>
      <SplitButton
        height="h-8"
        className="min-w-0 flex-1"
        main={format === "image" ? "答案图片" : "答案 PDF"}
        mainTitle={format === "image" ? "下载答案版图片（不写入历史）" : "下载答案版 PDF（不写入历史）"}
        arrowLabel="切换答案版导出格式"
        entries={[
          { format: "pdf", label: "答案 PDF" },
          { format: "image", label: "答案图片" },
        ]}
        disabled={busy}
        loading={busyButton === "answer-export"}
        loadingText={progress}
        onMain={() => exportAs(props, format, true)}
        onPick={(f) => pickFormat(props, f, true)}
      />
      <button
        type="button"
        title="打印带答案的版本（不写入历史）"
        disabled={busy}
        onClick={() => print(props, true)}
        className="inline-flex h-8 shrink-0 items-center gap-1 rounded-md border border-line bg-white px-3 text-xs font-medium text-ink hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60"
      >
        {busyButton === "answer-print" ? (
          <span className="animate-pulse">处理中…</span>
        ) : (
          <>
            <Printer size={14} />
            打印答案
          </>
        )}
      </button>
    </div>
  );
}

export function DrawerFooter({ printer, hasAnswer, ...row }: DrawerFooterProps) {
  return (
    <footer className="border-t border-line bg-[#FAFAFA]">
      {printer && <PrinterLine {...printer} />}
      <SheetRow {...row} />
      {hasAnswer && <AnswerRow {...row} />}
    </footer>
  );
}
