import { Clock, KeyRound, RotateCcw, Trash2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { GeneratorDrawer } from "../../output/GeneratorDrawer";
import { listOf } from "../../service/api";
import { deleteHistory, listHistory, parseParamsSnapshot } from "../../service/endpoints";
import { normalizeHistory } from "../../service/normalize";
import type { HistoryEntry, Id, TemplateRecord } from "../../service/records";
import { getGenerator, hasGenerator } from "../registry";
import { ListIconTile } from "../lists/ListIconTile";
import { formatHistoryTime, groupHistoryByDay, historyPageSize } from "../lists/listHelpers";
import { loadCatalogue } from "../lists/loadCatalogue";
import { Button, cn, ConfirmDialog, showToast } from "../ui";

interface DrawerRequest {
  template: TemplateRecord;
  params?: Record<string, unknown>;
  key: number;
}

export function EmptyHistory() {
  const navigate = useNavigate();
  return (
    <div className="flex flex-col items-center gap-3 py-16 text-center" data-testid="empty-history">
      <span className="flex h-16 w-16 items-center justify-center rounded-2xl bg-[#DBEAFE] text-blue-500">
        <Clock size={30} />
      </span>
      <h2 className="text-base font-semibold text-ink">还没有历史记录</h2>
      <p className="text-sm text-muted">每次生成或打印后会自动留痕，方便随时再来一次。</p>
      <Button onClick={() => navigate("/")}>去首页生成</Button>
    </div>
  );
}

export function HistoryRow({
  entry,
  template,
  deleting,
  onOpen,
  onDelete,
}: {
  entry: HistoryEntry;
  template?: TemplateRecord;
  deleting: boolean;
  onOpen: (entry: HistoryEntry, answer: boolean) => void;
  onDelete: (entry: HistoryEntry) => void;
}) {
  const openable = !!template && hasGenerator(template.code);
  const hasAnswer = openable && !!getGenerator(template.code)?.answerKey;
  const stop = (e: { stopPropagation: () => void }) => e.stopPropagation();
  return (
    <div
      data-testid="history-row"
      role={openable ? "button" : undefined}
      tabIndex={openable ? 0 : undefined}
      onClick={() => openable && onOpen(entry, false)}
      onKeyDown={(e) => {
        if (openable && e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          onOpen(entry, false);
        }
      }}
      className={cn("group flex items-center gap-3 px-4 py-3", openable ? "cursor-pointer hover:bg-line2" : "opacity-70")}
    >
      <ListIconTile template={template} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-ink">{entry.template_title}</div>
        <div className="text-xs text-muted">
          {formatHistoryTime(entry.created_at)} · {entry.page_count} 页{!template && " · 模板已下架"}
        </div>
      </div>
      <div className="flex items-center gap-1 opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100">
        {openable && (
          <button
            type="button"
            title="用同一份题再做一次（params 完全一致）"
            onClick={(e) => {
              stop(e);
              onOpen(entry, false);
            }}
            className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-primary hover:bg-blue-50"
          >
            <RotateCcw size={13} /> 再来一次
          </button>
        )}
        {hasAnswer && (
          <button
            type="button"
            title="打开答案版（给家长批改用）"
            onClick={(e) => {
              stop(e);
              onOpen(entry, true);
            }}
            className="flex items-center gap-1 rounded-md px-2 py-1 text-xs text-amber-600 hover:bg-amber-50"
          >
            <KeyRound size={13} /> 打印答案
          </button>
        )}
        <button
          type="button"
          title="删除记录"
          aria-label="删除记录"
          disabled={deleting}
          onClick={(e) => {
            stop(e);
            onDelete(entry);
          }}
          className="rounded-md p-1.5 text-muted hover:bg-red-50 hover:text-red-500 disabled:opacity-50"
        >
          <Trash2 size={14} />
        </button>
      </div>
    </div>
  );
}

export function HistoryPage() {
  const [entries, setEntries] = useState<HistoryEntry[]>([]);
  const [total, setTotal] = useState(0);
  const [page, setPage] = useState(1);
  const [templates, setTemplates] = useState<TemplateRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [deletingId, setDeletingId] = useState<Id | null>(null);
  const [drawer, setDrawer] = useState<DrawerRequest | null>(null);
  const busy = useRef({ more: false, deleting: false });

  useEffect(() => {
    let alive = true;
    console.info("[history] load_start");
    (async () => {
      const [history, catalogue] = await Promise.all([listHistory({ page: 1, page_size: historyPageSize }), loadCatalogue()]);
      if (!alive) return;
      let count = 0;
      if (history && history.code === 0 && history.data) {
        setEntries(listOf<Record<string, unknown>>(history.data).map(normalizeHistory));
        count = Number(history.data.total) || 0;
        setTotal(count);
      } else {
        setError(history?.msg || "加载历史记录失败，请检查网络或后端服务");
      }
      if (catalogue) setTemplates(catalogue);
      setLoading(false);
      console.info(`[history] load_done total=${count}`);
    })();
    return () => {
      alive = false;
    };
  }, []);

  const templateOf = (code: string) => templates.find((t) => t.code === code);

  const loadMore = async () => {
    if (busy.current.more || entries.length >= total) return;
    busy.current.more = true;
    setLoadingMore(true);
    const next = page + 1;
    console.info(`[history] load_more page=${next}`);
    try {
      const reply = await listHistory({ page: next, page_size: historyPageSize });
      if (reply && reply.code === 0 && reply.data) {
        const rows = listOf<Record<string, unknown>>(reply.data).map(normalizeHistory);
        setEntries((prev) => [...prev, ...rows]);
        setPage(next);
      }
    } finally {
      busy.current.more = false;
      setLoadingMore(false);
    }
  };

  const open = (entry: HistoryEntry, answer: boolean) => {
    const code = entry.template_code;
    const template = templateOf(code);
    if (!template) {
      console.warn(`[history] template_not_found code=${code}`);
      showToast("模板已下架，无法重新生成", "error");
      return;
    }
    if (!hasGenerator(code)) {
      showToast("该生成器还在路上，敬请期待 ✨");
      return;
    }
    let params = parseParamsSnapshot(entry.params);
    const key = getGenerator(code)?.answerKey;
    if (answer && key && params) params = { ...params, [key]: true };
    console.info(`[history] open_replay code=${code} answer=${answer}`);
    setDrawer({ template, params, key: Date.now() });
  };

  const [asking, setAsking] = useState<HistoryEntry | null>(null);
  const remove = (entry: HistoryEntry) => {
    if (busy.current.deleting) return;
    setAsking(entry);
  };

  const removeConfirmed = async (entry: HistoryEntry) => {
    setAsking(null);
    if (busy.current.deleting) return;
    busy.current.deleting = true;
    setDeletingId(entry.id);
    console.info(`[history] delete id=${entry.id}`);
    try {
      const reply = await deleteHistory(entry.id);
      if (reply && reply.code === 0) {
        setEntries((prev) => prev.filter((e) => e.id !== entry.id));
        setTotal((t) => Math.max(0, t - 1));
        showToast("已删除");
      } else {
        showToast(`删除失败：${reply?.msg || "未知错误"}`, "error");
      }
    } catch (err) {
      console.error("[history] delete_failed", err);
      showToast("删除失败", "error");
    } finally {
      busy.current.deleting = false;
      setDeletingId(null);
    }
  };

  const groups = groupHistoryByDay(entries);

  return (
    <div className="px-8 pt-6 pb-10">
      <div className="mb-4 flex items-baseline gap-2">
        <h1 className="text-xl font-bold text-ink">历史记录</h1>
        {!loading && total > 0 && <span className="text-xs text-muted">共 {total} 条</span>}
      </div>
      {loading && <div className="py-8 text-center text-sm text-muted">正在加载…</div>}
      {!loading && error && (
        <div className="rounded-xl border border-red-200 bg-red-50 p-4 text-sm text-red-600" data-testid="history-error">
          <div className="font-medium">加载失败</div>
          <div className="mt-1">{error}</div>
        </div>
      )}
      {!loading && !error && entries.length === 0 && <EmptyHistory />}
      {!loading && !error && entries.length > 0 && (
        <div className="flex flex-col gap-5">
          {groups.map((g) => (
            <section key={g.label} data-testid="history-group">
              <h2 className="mb-2 text-xs font-medium text-muted">{g.label}</h2>
              <div className="divide-y divide-line overflow-hidden rounded-xl border border-line bg-white">
                {g.items.map((e) => (
                  <HistoryRow
                    key={String(e.id)}
                    entry={e}
                    template={templateOf(e.template_code)}
                    deleting={deletingId === e.id}
                    onOpen={open}
                    onDelete={(x) => void remove(x)}
                  />
                ))}
              </div>
            </section>
          ))}
          {entries.length < total && (
            <div className="text-center">
              <button
                type="button"
                disabled={loadingMore}
                onClick={() => void loadMore()}
                className="text-sm text-primary hover:underline disabled:cursor-not-allowed disabled:opacity-60"
              >
                {loadingMore ? "加载中…" : "加载更多"}
              </button>
            </div>
          )}
        </div>
      )}
      {drawer && (
        <GeneratorDrawer key={drawer.key} template={drawer.template} initialParams={drawer.params} open onClose={() => setDrawer(null)} />
      )}
      <ConfirmDialog
        open={asking !== null}
        title={asking ? `删除「${asking.template_title}」这条记录？` : ""}
        confirmLabel="删除"
        onConfirm={() => asking && void removeConfirmed(asking)}
        onCancel={() => setAsking(null)}
      />
    </div>
  );
}
