import { ChevronDown, ChevronLeft, FileDown, ImageDown, Loader2, Printer, Sparkles } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";
import { getPreferredPrinter, type PrinterPickReason } from "../../output/printers";
import { PrinterPicker } from "../../output/PrinterPicker";
import { HolesDialog, type HolesChoice } from "../../output/holes";
import { getExportFormat, isShell, setExportFormat, type ExportFormat } from "../../output/save";
import { useChildStore } from "../../service/children";
import { getTopic } from "../../service/endpoints";
import { normalizeTopic } from "../../service/normalize";
import type { Id, Topic, TopicItem } from "../../service/records";
import { useTemplateStore } from "../../service/templates";
import { TopicItemCard } from "../topic/TopicItemCard";
import { runBulk, runSingle, type OutputContext, type OutputKind } from "../topic/topicOutput";
import { chosenItems, planItem, selectableItems, sumPages, themeColorOf, topicItems } from "../topic/topicPlan";
import { cn, withAlpha } from "../ui";

interface PickRequest {
  reason: PrinterPickReason;
  hint?: string;
  resolve?: (name: string | null | undefined) => void;
}

function BackButton() {
  const navigate = useNavigate();
  return (
    <button type="button" onClick={() => navigate(-1)} className="flex items-center text-xs text-muted hover:text-ink">
      <ChevronLeft size={14} /> 返回
    </button>
  );
}

export function TopicPage() {
  const { slug = "" } = useParams();
  const templates = useTemplateStore((s) => s.templates);
  const child = useChildStore((s) => s.current);
  const [topic, setTopic] = useState<Topic | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [selection, setSelection] = useState<Set<Id>>(new Set());
  const [running, setRunning] = useState<OutputKind | null>(null);
  const runningRef = useRef(false);
  const [printer, setPrinter] = useState<string | null>(() => getPreferredPrinter());
  const [pick, setPick] = useState<PickRequest | null>(null);
  const [holesAsk, setHolesAsk] = useState<{ count: number; kind: OutputKind; resolve: (c: HolesChoice) => void } | null>(null);
  const [format, setFormat] = useState<ExportFormat>(() => getExportFormat());
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let alive = true;
    setLoading(true);
    setError(null);
    setTopic(null);
    (async () => {
      useTemplateStore
        .getState()
        .refresh()
        .catch((err) => console.warn("[topic] template_refresh_failed", err));
      const reply = await getTopic(slug);
      if (!alive) return;
      const t = reply && reply.code === 0 ? normalizeTopic(reply.data) : null;
      if (!t) {
        setError(reply?.msg || "专题不存在或已下架");
      } else {
        setTopic(t);
        setSelection(new Set(selectableItems(t).map((i) => i.id)));
      }
      setLoading(false);
    })();
    return () => {
      alive = false;
    };
  }, [slug]);

  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: PointerEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [menuOpen]);

  const items = topicItems(topic);
  const plans = useMemo(() => new Map(items.map((i) => [i.id, planItem(i)])), [items]);
  const selectable = selectableItems(topic);
  const chosen = chosenItems(topic, selection);
  const allChosen = selectable.length > 0 && chosen.length === selectable.length;
  const c = themeColorOf(topic);

  const onNeedsPick = (reason: PrinterPickReason, hint?: string) =>
    new Promise<string | null | undefined>((resolve) => setPick({ reason, hint, resolve }));

  const askHoles = (count: number, kind: OutputKind) =>
    new Promise<HolesChoice>((resolve) =>
      setHolesAsk({
        count,
        kind,
        resolve: (choice) => {
          setHolesAsk(null);
          resolve(choice);
        },
      }),
    );

  const context = (): OutputContext | null =>
    topic ? { topic, child, format, printOptions: { onNeedsPick }, askHoles } : null;

  const bulk = async (kind: OutputKind) => {
    const ctx = context();
    if (!ctx || chosen.length === 0 || runningRef.current) return;
    runningRef.current = true;
    setRunning(kind);
    try {
      await runBulk(kind, chosen, ctx);
    } finally {
      runningRef.current = false;
      setRunning(null);
    }
  };

  const single = async (kind: OutputKind, item: TopicItem) => {
    const ctx = context();
    if (ctx) await runSingle(kind, item, ctx);
  };

  const toggle = (item: TopicItem) =>
    setSelection((prev) => {
      const next = new Set(prev);
      if (next.has(item.id)) next.delete(item.id);
      else next.add(item.id);
      return next;
    });

  const toggleAll = () => setSelection(allChosen ? new Set() : new Set(selectable.map((i) => i.id)));

  const chooseFormat = (f: ExportFormat) => {
    setFormat(f);
    setExportFormat(f);
    setMenuOpen(false);
  };

  if (loading) return <div className="px-8 pt-6 text-sm text-muted">正在加载专题…</div>;

  if (error || !topic) {
    return (
      <div className="flex flex-col gap-4 px-8 pt-6">
        <BackButton />
        <div className="rounded-xl border border-red-200 bg-red-50 p-4 text-sm text-red-600" data-testid="topic-error">
          {error || "专题不存在"}
        </div>
      </div>
    );
  }

  const chosenPages = sumPages(chosen);
  const label = allChosen ? "已全选" : chosen.length === 0 ? "全选" : `已选 ${chosen.length} 项`;
  const some = chosen.length > 0 && !allChosen;
  const busy = running !== null;
  const countText = chosen.length > 0 ? `(${chosen.length})` : "";

  return (
    <div className="flex flex-col gap-5 px-8 pt-6 pb-10">
      <BackButton />
      <header
        className="flex items-start gap-5 rounded-2xl border p-6"
        style={{
          background: `linear-gradient(135deg, ${withAlpha(c, 0.1)} 0%, ${withAlpha(c, 0.2)} 100%)`,
          borderColor: withAlpha(c, 0.35),
        }}
      >
        <span className="flex h-20 w-20 shrink-0 items-center justify-center overflow-hidden rounded-2xl bg-white text-4xl">
          {topic.cover_emoji || "🎈"}
        </span>
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <span className="inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] text-white" style={{ background: c }}>
              <Sparkles size={11} /> 专题
            </span>
            <span className="text-xs text-muted" data-testid="topic-stats">
              {items.length} 类模板 · 共 {sumPages(items)} 张可打印
            </span>
          </div>
          <h1 className="mt-1 text-2xl font-bold" style={{ color: c }}>
            {topic.title}
          </h1>
          {topic.subtitle && <p className="mt-0.5 text-sm text-ink">{topic.subtitle}</p>}
          {topic.description && <p className="mt-2 whitespace-pre-line text-sm text-muted">{topic.description}</p>}
        </div>
      </header>

      <div
        className="sticky top-0 z-20 -mx-8 flex items-center gap-3 border-b border-line bg-white/85 px-8 py-3 backdrop-blur"
        data-testid="topic-bar"
      >
        <button
          type="button"
          aria-label="全选"
          disabled={selectable.length === 0}
          onClick={toggleAll}
          className="flex h-5 w-5 items-center justify-center rounded border-2 text-[11px] font-bold text-white disabled:cursor-not-allowed disabled:opacity-50"
          style={chosen.length > 0 ? { background: c, borderColor: c } : { borderColor: "#d1d5db" }}
        >
          {allChosen ? "✓" : some ? "−" : ""}
        </button>
        <span className="text-sm text-ink" data-testid="topic-selection">
          {label}
          {chosen.length > 0 && chosenPages > 0 && <span className="text-muted"> · 共 {chosenPages} 页</span>}
        </span>
        <div className="ml-auto flex items-center gap-2">
          {isShell() && (
            <button
              type="button"
              title="切换打印机"
              onClick={() => setPick({ reason: "default" })}
              className="flex items-center gap-1 rounded-full border border-line bg-white px-3 py-1.5 text-xs text-ink hover:bg-line2"
            >
              <Printer size={13} />
              <span className="max-w-[140px] truncate">{printer || "系统默认"}</span>
              <ChevronDown size={12} className="text-muted" />
            </button>
          )}
          <div ref={menuRef} className="relative flex">
            <button
              type="button"
              title={format === "image" ? "导出每页 PNG 图片" : "导出整套 PDF"}
              disabled={busy || chosen.length === 0}
              onClick={() => void bulk("export")}
              className="flex h-9 items-center gap-1.5 rounded-l-lg border border-line bg-white px-3 text-sm text-ink hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-50"
            >
              {running === "export" ? (
                <Loader2 size={15} className="animate-spin" />
              ) : format === "image" ? (
                <ImageDown size={15} />
              ) : (
                <FileDown size={15} />
              )}
              {`导出 ${countText}${countText ? " " : ""}${format === "image" ? "图片" : "PDF"}`}
            </button>
            <button
              type="button"
              aria-label="切换导出格式"
              disabled={busy}
              onClick={() => setMenuOpen((o) => !o)}
              className="flex h-9 items-center rounded-r-lg border border-l-0 border-line bg-white px-2 text-muted hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-50"
            >
              <ChevronDown size={14} />
            </button>
            {menuOpen && (
              <div role="menu" className="absolute right-0 top-10 z-30 w-48 rounded-xl border border-line bg-white py-1 shadow-card-hover">
                {(
                  [
                    ["pdf", "PDF · 一份文档"],
                    ["image", "图片 · 每页一张 PNG"],
                  ] as const
                ).map(([f, text]) => (
                  <button
                    key={f}
                    type="button"
                    role="menuitem"
                    onClick={() => chooseFormat(f)}
                    className={cn("block w-full px-3 py-2 text-left text-sm hover:bg-line2", format === f ? "text-primary" : "text-ink")}
                  >
                    {text}
                  </button>
                ))}
              </div>
            )}
          </div>
          <button
            type="button"
            disabled={busy || chosen.length === 0}
            onClick={() => void bulk("print")}
            className="flex h-9 items-center gap-1.5 rounded-lg px-4 text-sm font-medium text-white disabled:cursor-not-allowed disabled:opacity-50"
            style={{ background: c }}
          >
            {running === "print" ? <Loader2 size={15} className="animate-spin" /> : <Printer size={15} />}
            {`打印 ${countText}`}
          </button>
        </div>
      </div>

      {items.length === 0 ? (
        <div className="py-10 text-center text-sm text-muted">这个专题还没有添加内容</div>
      ) : (
        <div className="grid grid-cols-2 gap-5">
          {items.map((item) => {
            const plan = plans.get(item.id) ?? planItem(item);
            return (
              <TopicItemCard
                key={String(item.id)}
                item={item}
                template={templates.find((t) => t.code === item.template_code)}
                generator={plan.generator}
                params={plan.params}
                selected={selection.has(item.id)}
                onToggle={toggle}
                onPrintSingle={(i) => single("print", i)}
                onExportSingle={(i) => single("export", i)}
                themeColor={c}
                exportFormat={format}
              />
            );
          })}
        </div>
      )}

      {holesAsk && (
        <HolesDialog
          count={holesAsk.count}
          action={holesAsk.kind === "print" ? "print" : "export"}
          onChoice={holesAsk.resolve}
        />
      )}

      {pick && (
        <PrinterPicker
          open
          reason={pick.reason}
          preferredHint={pick.hint}
          onPicked={(name) => {
            setPrinter(name);
            pick.resolve?.(name);
            setPick(null);
          }}
          onClose={() => {
            pick.resolve?.(null);
            setPick(null);
          }}
        />
      )}
    </div>
  );
}
