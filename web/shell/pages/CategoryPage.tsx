import { useEffect, useState } from "react";
import { Link, useParams } from "react-router";
import { GeneratorDrawer } from "../../output/GeneratorDrawer";
import { listOf } from "../../service/api";
import { listTemplates } from "../../service/endpoints";
import { normalizeTemplate } from "../../service/normalize";
import type { TemplateRecord } from "../../service/records";
import { categoryColor } from "../../service/templates";
import { categoryPage, categoryPageIcon } from "../lists/listHelpers";
import { isWipTemplate, WipBadge } from "../templateMeta";
import { cn, showWipToast } from "../ui";

export function CategoryTile({
  template,
  category,
  onOpen,
}: {
  template: TemplateRecord;
  category: string;
  onOpen: (t: TemplateRecord) => void;
}) {
  const wip = isWipTemplate(template);
  const Icon = categoryPageIcon(template.icon);
  const { bg, fg } = categoryColor(category);
  return (
    <button
      type="button"
      data-testid="category-tile"
      onClick={() => onOpen(template)}
      className={cn(
        "relative flex flex-col items-start gap-2 rounded-xl border border-line bg-white p-5 text-left shadow-card transition-all hover:-translate-y-0.5 hover:shadow-card-hover",
        wip && "opacity-80",
      )}
    >
      {wip && <WipBadge className="absolute right-3 top-3" />}
      <span className="flex h-12 w-12 items-center justify-center rounded-xl" style={{ background: bg, color: fg }}>
        <Icon size={24} />
      </span>
      <span className="text-sm font-semibold text-ink">{template.title}</span>
      <span className="text-xs text-muted">{template.description}</span>
      {template.tags.length > 0 && (
        <span className="flex flex-wrap gap-1">
          {template.tags.slice(0, 3).map((tag) => (
            <span key={tag} className="rounded bg-line2 px-1.5 py-0.5 text-[10px] text-muted">
              {tag}
            </span>
          ))}
        </span>
      )}
    </button>
  );
}

export function CategoryPage() {
  const { slug = "" } = useParams();
  const heading = categoryPage(slug);
  const [list, setList] = useState<TemplateRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [drawerTemplate, setDrawerTemplate] = useState<TemplateRecord | null>(null);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    if (!heading) return;
    let alive = true;
    setLoading(true);
    setError(null);
    (async () => {
      const reply = await listTemplates({ category: slug });
      if (!alive) return;
      if (reply && reply.code === 0 && reply.data) {
        setList(listOf<Record<string, unknown>>(reply.data).map(normalizeTemplate));
      } else {
        setList([]);
        // No answer at all means the service could not be reached.
        setError(reply ? reply.msg || `服务返回错误（code ${reply.code}）` : "连不上服务，请检查网络或后端服务");
      }
      setLoading(false);
    })();
    return () => {
      alive = false;
    };
  }, [slug, heading, attempt]);

  if (!heading) return <div className="px-8 pt-6 text-sm text-muted">未知分类：{slug}</div>;

  const open = (t: TemplateRecord) => {
    if (isWipTemplate(t)) {
      console.info(`[category] template_click_wip code=${t.code}`);
      showWipToast();
      return;
    }
    setDrawerTemplate(t);
    setDrawerOpen(true);
  };

  const sorted = list.slice().sort((a, b) => a.sort_order - b.sort_order);

  return (
    <div className="px-8 pt-6 pb-10">
      <h1 className="text-2xl font-bold text-ink">{heading.title}</h1>
      <p className="mt-1 text-sm text-muted">{heading.subtitle}</p>
      {loading && <div className="py-8 text-center text-sm text-muted">正在加载…</div>}
      {!loading && error && (
        <div className="mt-4 flex items-start justify-between gap-4 rounded-xl border border-red-200 bg-red-50 p-4 text-sm text-red-600" role="alert">
          <div>
            <div className="font-medium">加载失败</div>
            <div className="mt-1">{error}</div>
          </div>
          <button
            type="button"
            onClick={() => setAttempt((n) => n + 1)}
            className="shrink-0 rounded-md border border-red-200 bg-white px-3 py-1 text-xs font-medium text-red-600 hover:bg-red-100"
          >
            重试
          </button>
        </div>
      )}
      {!loading && !error && sorted.length === 0 && (
        <div className="mt-5 flex flex-col items-center gap-3 rounded-2xl border border-dashed border-line bg-white/60 py-16 text-center" data-testid="empty-category">
          <span className="flex h-16 w-16 items-center justify-center rounded-2xl text-3xl" style={{ background: categoryColor(slug).bg }}>
            📚
          </span>
          <h2 className="text-base font-semibold text-ink">这个分类还没有模板</h2>
          <p className="text-sm text-muted">「{heading.title}」的模板正在制作中，先去首页看看别的吧。</p>
          <Link to="/" className="inline-flex h-10 items-center rounded-md bg-primary px-4 text-sm font-medium text-white hover:bg-primary-hover">
            去首页看看
          </Link>
        </div>
      )}
      {!loading && !error && sorted.length > 0 && (
        <div className="mt-5 grid grid-cols-3 gap-4">
          {sorted.map((t) => (
            <CategoryTile key={String(t.id || t.code)} template={t} category={slug} onOpen={open} />
          ))}
        </div>
      )}
      <GeneratorDrawer template={drawerTemplate} open={drawerOpen} onClose={() => setDrawerOpen(false)} />
    </div>
  );
}
