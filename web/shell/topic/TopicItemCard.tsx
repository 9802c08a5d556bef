import { Check, ChevronLeft, ChevronRight, CircleAlert, FileDown, ImageDown, Loader2, Printer } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { Generator } from "../../framework/contract";
import type { ExportFormat } from "../../output/save";
import type { TemplateRecord, TopicItem } from "../../service/records";
import { hasGenerator } from "../registry";
import { cn } from "../ui";
import { pageCountOf } from "./topicPlan";

export interface TopicItemCardProps {
  item: TopicItem;
  template: TemplateRecord | null | undefined;
  generator: Generator | null;
  params: Record<string, unknown>;
  selected: boolean;
  onToggle: (item: TopicItem) => void;
  onPrintSingle: (item: TopicItem) => Promise<void>;
  onExportSingle: (item: TopicItem) => Promise<void>;
  themeColor: string;
  exportFormat: ExportFormat;
}

// Turns on for good the first time the element comes within 200 px of the visible area.
function useNearView<T extends Element>(enabled: boolean): [React.RefObject<T | null>, boolean] {
  const ref = useRef<T | null>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    if (!enabled || near) return;
    const el = ref.current;
    if (!el || typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const io = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setNear(true);
          io.disconnect();
        }
      },
      { rootMargin: "200px" },
    );
    io.observe(el);
    return () => io.disconnect();
  }, [enabled, near]);
  return [ref, near];
}

export function TopicItemCard({
  item,
  template,
  generator,
  params,
  selected,
  onToggle,
  onPrintSingle,
  onExportSingle,
  themeColor: c,
  exportFormat,
}: TopicItemCardProps) {
  const disabled = !template || template.status !== 1 || !hasGenerator(item.template_code) || !generator;
  const [ref, previewOn] = useNearView<HTMLDivElement>(!disabled);
  const count = !disabled && generator ? pageCountOf(generator, params) : 0;
  const [page, setPage] = useState(1);
  const [running, setRunning] = useState<"export" | "print" | null>(null);
  const runningRef = useRef(false);
  const shownPage = Math.min(Math.max(1, page), Math.max(1, count));
  const on = selected && !disabled;

  const run = async (kind: "export" | "print") => {
    if (runningRef.current) return;
    runningRef.current = true;
    setRunning(kind);
    try {
      await (kind === "export" ? onExportSingle(item) : onPrintSingle(item));
    } finally {
      runningRef.current = false;
      setRunning(null);
    }
  };

  const title = item.caption || template?.title || item.template_code;
  const Preview = generator?.Preview;
  const ExportIcon = exportFormat === "image" ? ImageDown : FileDown;

  return (
    <div
      ref={ref}
      data-testid="topic-item-card"
      data-code={item.template_code}
      aria-disabled={disabled}
      onClick={() => !disabled && onToggle(item)}
      className={cn(
        "relative flex flex-col rounded-2xl border-2 bg-white p-4 transition-all",
        disabled ? "cursor-not-allowed opacity-60" : "cursor-pointer hover:-translate-y-0.5 hover:shadow-card-hover",
      )}
      style={{ borderColor: on ? c : "#e5e7eb" }}
    >
      <button
        type="button"
        aria-label={selected ? "取消选择" : "选择"}
        aria-pressed={on}
        disabled={disabled}
        onClick={(e) => {
          e.stopPropagation();
          onToggle(item);
        }}
        className="absolute left-3 top-3 flex h-6 w-6 items-center justify-center rounded-md border-2 text-white disabled:cursor-not-allowed"
        style={on ? { background: c, borderColor: c } : { borderColor: "#d1d5db", background: "#fff" }}
      >
        {on && <Check size={14} strokeWidth={3} />}
      </button>
      <span className="absolute right-3 top-3 rounded-full px-2 py-0.5 text-[10px] font-medium text-white" style={{ background: c }}>
        ✨ 专题推荐
      </span>
      <div className="relative mx-auto mt-8 w-[62%]" style={{ aspectRatio: "210 / 297" }}>
        {disabled ? (
          <div className="flex h-full w-full flex-col items-center justify-center gap-1 rounded-md bg-line2 text-xs text-muted">
            <CircleAlert size={20} />
            {template?.status === 2 ? "开发中" : "未实现"}
          </div>
        ) : previewOn && Preview ? (
          <div className="h-full w-full [&>div]:max-w-none">
            <Preview params={params as never} page={shownPage} />
          </div>
        ) : (
          <div className="flex h-full w-full items-center justify-center rounded-md bg-line2/60">
            <Loader2 size={18} className="animate-spin text-muted/50" />
          </div>
        )}
        {count > 0 && (
          <span className="absolute bottom-1.5 right-1.5 rounded bg-black/50 px-1.5 py-0.5 text-[10px] text-white" data-testid="card-page-badge">
            {count > 1 ? `${shownPage} / ${count}` : `共 ${count} 页`}
          </span>
        )}
        {count > 1 && (
          <>
            <button
              type="button"
              aria-label="上一页"
              disabled={shownPage <= 1}
              onClick={(e) => {
                e.stopPropagation();
                setPage(shownPage - 1);
              }}
              className="absolute -left-4 top-1/2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-full border border-line bg-white shadow disabled:opacity-40"
            >
              <ChevronLeft size={14} />
            </button>
            <button
              type="button"
              aria-label="下一页"
              disabled={shownPage >= count}
              onClick={(e) => {
                e.stopPropagation();
                setPage(shownPage + 1);
              }}
              className="absolute -right-4 top-1/2 flex h-7 w-7 -translate-y-1/2 items-center justify-center rounded-full border border-line bg-white shadow disabled:opacity-40"
            >
              <ChevronRight size={14} />
            </button>
          </>
        )}
      </div>
      <div className="mt-3 flex items-end gap-2">
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-semibold text-ink">{title}</div>
          <div className="truncate text-xs text-muted">
            {template?.title ?? ""}
            {!disabled && count > 0 && ` · ${count} 页`}
          </div>
        </div>
        {!disabled && (
          <div className="flex shrink-0 gap-1">
            <button
              type="button"
              title={exportFormat === "image" ? "导出图片（PNG）" : "导出 PDF"}
              aria-label={exportFormat === "image" ? "导出图片（PNG）" : "导出 PDF"}
              disabled={running !== null}
              onClick={(e) => {
                e.stopPropagation();
                void run("export");
              }}
              className="rounded-md border border-line p-1.5 text-muted hover:bg-line2 disabled:opacity-50"
            >
              {running === "export" ? <Loader2 size={14} className="animate-spin" /> : <ExportIcon size={14} />}
            </button>
            <button
              type="button"
              title="打印"
              aria-label="打印"
              disabled={running !== null}
              onClick={(e) => {
                e.stopPropagation();
                void run("print");
              }}
              className="rounded-md border border-line p-1.5 text-muted hover:bg-line2 disabled:opacity-50"
            >
              {running === "print" ? <Loader2 size={14} className="animate-spin" /> : <Printer size={14} />}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
