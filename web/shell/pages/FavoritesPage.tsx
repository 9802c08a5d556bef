import { Star, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { GeneratorDrawer } from "../../output/GeneratorDrawer";
import { listOf } from "../../service/api";
import { listFavorites, parseParamsSnapshot, removeFavorite } from "../../service/endpoints";
import type { FavoriteEntry, TemplateRecord } from "../../service/records";
import { hasGenerator } from "../registry";
import { ListIconTile } from "../lists/ListIconTile";
import { formatFavoriteDate, normalizeFavorite } from "../lists/listHelpers";
import { loadCatalogue } from "../lists/loadCatalogue";
import { Button, cn, showToast } from "../ui";

interface DrawerRequest {
  template: TemplateRecord;
  params?: Record<string, unknown>;
  key: number;
}

export function EmptyFavorites() {
  const navigate = useNavigate();
  return (
    <div className="flex flex-col items-center gap-3 py-16 text-center" data-testid="empty-favorites">
      <span className="flex h-16 w-16 items-center justify-center rounded-2xl bg-[#FEF3C7] text-amber-500">
        <Star size={30} />
      </span>
      <h2 className="text-base font-semibold text-ink">还没有收藏</h2>
      <p className="text-sm text-muted">生成时点抽屉左下角的 ⭐，喜欢的模板就会留在这里。</p>
      <Button onClick={() => navigate("/")}>去首页看看</Button>
    </div>
  );
}

export function FavoriteCard({
  entry,
  template,
  removing,
  onOpen,
  onRemove,
}: {
  entry: FavoriteEntry;
  template?: TemplateRecord;
  removing: boolean;
  onOpen: (entry: FavoriteEntry) => void;
  onRemove: (entry: FavoriteEntry) => void;
}) {
  const opens = !!template && hasGenerator(template.code) && !removing;
  const description = !template ? "模板已下架" : template.description || "—";
  return (
    <div
      data-testid="favorite-card"
      role={opens ? "button" : undefined}
      tabIndex={opens ? 0 : undefined}
      onClick={() => opens && onOpen(entry)}
      onKeyDown={(e) => {
        if (opens && e.target === e.currentTarget && (e.key === "Enter" || e.key === " ")) {
          e.preventDefault();
          onOpen(entry);
        }
      }}
      className={cn(
        "group relative flex flex-col gap-2 rounded-xl border border-line bg-white p-4 shadow-card transition-all",
        opens ? "cursor-pointer hover:-translate-y-0.5 hover:shadow-card-hover" : "opacity-75",
      )}
    >
      <button
        type="button"
        title="取消收藏"
        aria-label="取消收藏"
        disabled={removing}
        onClick={(e) => {
          e.stopPropagation();
          onRemove(entry);
        }}
        className="group/star absolute right-3 top-3 rounded-md p-1 text-amber-400 hover:bg-line2 hover:text-muted disabled:opacity-50"
      >
        <Star size={16} className="fill-amber-400 group-hover/star:hidden" />
        <X size={16} className="hidden group-hover/star:block" />
      </button>
      <ListIconTile template={template} />
      <div className="pr-6 text-sm font-semibold text-ink">{template?.title || entry.template_code}</div>
      <div className="line-clamp-2 text-xs text-muted">{description}</div>
      <div className="mt-auto flex items-center gap-2 text-[11px] text-muted-foreground">
        <span className="shrink-0">收藏于 {formatFavoriteDate(entry.created_at)}</span>
        {entry.note && (
          <span className="max-w-[60%] truncate" title={entry.note}>
            {entry.note}
          </span>
        )}
      </div>
    </div>
  );
}

export function FavoritesPage() {
  const [favorites, setFavorites] = useState<FavoriteEntry[]>([]);
  const [templates, setTemplates] = useState<TemplateRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const [drawer, setDrawer] = useState<DrawerRequest | null>(null);
  const removingRef = useRef(false);

  useEffect(() => {
    let alive = true;
    console.info("[favorites] load_start");
    (async () => {
      const [reply, catalogue] = await Promise.all([listFavorites(), loadCatalogue()]);
      if (!alive) return;
      let count = 0;
      if (reply && reply.code === 0 && reply.data) {
        const list = listOf<Record<string, unknown>>(reply.data).map(normalizeFavorite);
        setFavorites(list);
        count = list.length;
      } else {
        setError(reply?.msg || "加载收藏失败，请检查网络或后端服务");
      }
      if (catalogue) setTemplates(catalogue);
      setLoading(false);
      console.info(`[favorites] load_done count=${count}`);
    })();
    return () => {
      alive = false;
    };
  }, []);

  const templateOf = (code: string) => templates.find((t) => t.code === code);

  const open = (entry: FavoriteEntry) => {
    const code = entry.template_code;
    const template = templateOf(code);
    if (!template) {
      console.warn(`[favorites] template_not_found code=${code}`);
      showToast("模板已下架，无法打开", "error");
      return;
    }
    if (!hasGenerator(code)) {
      showToast("该生成器还在路上，敬请期待 ✨");
      return;
    }
    console.info(`[favorites] open_snapshot code=${code}`);
    setDrawer({ template, params: parseParamsSnapshot(entry.params), key: Date.now() });
  };

  const remove = async (entry: FavoriteEntry) => {
    if (removingRef.current) return;
    removingRef.current = true;
    const code = entry.template_code;
    setRemoving(code);
    console.info(`[favorites] remove code=${code}`);
    try {
      const reply = await removeFavorite(code);
      if (reply && reply.code === 0) {
        setFavorites((prev) => prev.filter((f) => f.template_code !== code));
        showToast("已取消收藏");
      } else {
        showToast(`取消收藏失败：${reply?.msg || "未知错误"}`, "error");
      }
    } catch (err) {
      console.error("[favorites] remove_failed", err);
      showToast("取消收藏失败", "error");
    } finally {
      removingRef.current = false;
      setRemoving(null);
    }
  };

  return (
    <div className="px-8 pt-6 pb-10">
      <div className="mb-4 flex items-baseline gap-2">
        <h1 className="text-xl font-bold text-ink">收藏</h1>
        {!loading && favorites.length > 0 && <span className="text-xs text-muted">共 {favorites.length} 个</span>}
      </div>
      {loading && <div className="py-8 text-center text-sm text-muted">正在加载…</div>}
      {!loading && error && (
        <div className="rounded-xl border border-red-200 bg-red-50 p-4 text-sm text-red-600" data-testid="favorites-error">
          <div className="font-medium">加载失败</div>
          <div className="mt-1">{error}</div>
        </div>
      )}
      {!loading && !error && favorites.length === 0 && <EmptyFavorites />}
      {!loading && !error && favorites.length > 0 && (
        <div className="grid grid-cols-3 gap-3">
          {favorites.map((f) => (
            <FavoriteCard
              key={String(f.id)}
              entry={f}
              template={templateOf(f.template_code)}
              removing={removing === f.template_code}
              onOpen={open}
              onRemove={(x) => void remove(x)}
            />
          ))}
        </div>
      )}
      {drawer && (
        <GeneratorDrawer key={drawer.key} template={drawer.template} initialParams={drawer.params} open onClose={() => setDrawer(null)} />
      )}
    </div>
  );
}
