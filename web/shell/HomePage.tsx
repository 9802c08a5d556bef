import { ChevronRight, RotateCcw, Sparkles, UserPlus, WifiOff } from "lucide-react";
import { useEffect, useState } from "react";
import { Link, useNavigate } from "react-router";
import { listOf } from "../service/api";
import { useChildStore } from "../service/children";
import { getActiveTopic, listHistory, parseParamsSnapshot, parseRecommendedParams } from "../service/endpoints";
import { normalizeHistory, normalizeTopic } from "../service/normalize";
import type { HistoryEntry, TemplateRecord, Topic } from "../service/records";
import { categoryNames, categoryOrder, useTemplateStore } from "../service/templates";
import { ChildDialog } from "./ChildDialog";
import { getGenerator } from "./registry";
import { canOpenTemplate, isWipTemplate, TemplateIconTile, WipBadge } from "./templateMeta";
import { GeneratorDrawer } from "../output/GeneratorDrawer";
import { useSessionStore } from "../service/session";
import { Button, cn, showWipToast, withAlpha } from "./ui";

/** Whole years since the birthday, or nothing for a birthday in the future or over 30 years back. */
export function ageLabel(birthday: string | null | undefined, today: Date = new Date()): string | null {
  const m = typeof birthday === "string" ? /^(\d{4})-(\d{2})-(\d{2})/.exec(birthday) : null;
  if (!m) return null;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const ty = today.getFullYear();
  const tm = today.getMonth() + 1;
  const td = today.getDate();
  if (y > ty || (y === ty && (mo > tm || (mo === tm && d > td)))) return null;
  const years = ty - y - (tm < mo || (tm === mo && td < d) ? 1 : 0);
  // born more than 30 years before today
  if (y * 10000 + mo * 100 + d < (ty - 30) * 10000 + tm * 100 + td) return null;
  if (years >= 1) return `${years} 岁`;
  const months = (ty - y) * 12 + (tm - mo) - (td < d ? 1 : 0);
  return `${Math.max(0, months)} 个月`;
}

export interface TopicStats {
  types: number;
  totalPages: number;
}

export function topicStats(topic: Topic | null | undefined): TopicStats {
  if (!topic) return { types: 0, totalPages: 0 };
  const items = Array.isArray(topic.items) ? topic.items : [];
  let totalPages = 0;
  for (const item of items) {
    const gen = getGenerator(item.template_code);
    if (!gen) continue;
    try {
      const params = { ...gen.defaultParams, ...(parseRecommendedParams(item.recommended_params) ?? {}) };
      const n = Math.floor(gen.getPageCount(params));
      if (Number.isFinite(n) && n > 0) totalPages += n;
    } catch {
      // a count that throws is left out
    }
  }
  return { types: items.length, totalPages };
}

function ChildCard() {
  const navigate = useNavigate();
  const loaded = useChildStore((s) => s.loaded);
  const child = useChildStore((s) => s.current);
  const failed = useChildStore((s) => s.failed);
  const [dialogOpen, setDialogOpen] = useState(false);
  if (!loaded) return null;
  // A list that could not be loaded says nothing about whether there is a child.
  if (!child && failed) return null;
  if (!child) {
    return (
      <>
        <button
          type="button"
          onClick={() => setDialogOpen(true)}
          className="flex w-full items-center gap-4 rounded-2xl border-2 border-dashed border-line bg-white/60 p-4 text-left hover:border-primary/50"
        >
          <span className="flex h-12 w-12 items-center justify-center rounded-xl bg-blue-50 text-primary">
            <UserPlus size={22} />
          </span>
          <span className="flex-1">
            <span className="block text-base font-semibold text-ink">先给孩子建个档</span>
            <span className="block text-xs text-muted">建档后，每张材料会自动印上孩子姓名 · 让打印更有专属感</span>
          </span>
          <ChevronRight size={18} className="text-muted" />
        </button>
        <ChildDialog open={dialogOpen} onClose={() => setDialogOpen(false)} />
      </>
    );
  }
  const age = ageLabel(child.birthday);
  return (
    <button
      type="button"
      onClick={() => navigate("/profile")}
      data-testid="child-card"
      className="flex w-full items-center gap-4 rounded-2xl border border-line bg-white p-4 text-left shadow-card hover:shadow-card-hover"
    >
      <span className="flex h-12 w-12 items-center justify-center rounded-xl bg-amber-50 text-2xl">
        {child.avatar_emoji || "🐰"}
      </span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-base font-semibold text-ink">
          {child.name}
          {age && <span className="ml-1.5 text-xs font-normal text-muted">· {age}</span>}
        </span>
        <span className="block truncate text-xs text-muted">每张材料将自动印上"{child.name}"专属标识</span>
      </span>
      <ChevronRight size={18} className="text-muted" />
    </button>
  );
}

function TopicBanner({ topic }: { topic: Topic }) {
  const navigate = useNavigate();
  const stats = topicStats(topic);
  const theme = topic.theme_color || "";
  const c = theme || "#FB923C";
  return (
    <button
      type="button"
      aria-label={`打开专题：${topic.title}`}
      onClick={() => navigate(`/topic/${encodeURIComponent(topic.slug)}`)}
      data-testid="topic-banner"
      className="group relative flex w-full items-center gap-5 rounded-2xl border-2 p-5 text-left transition-all hover:-translate-y-1 hover:shadow-card-hover"
      style={{
        borderColor: c,
        background: `linear-gradient(135deg, ${withAlpha(c, 0.18)} 0%, ${withAlpha(c, 0.32)} 100%)`,
      }}
    >
      <span
        className="absolute -right-2 -top-2 animate-pulse rounded-full px-2 py-0.5 text-[10px] font-bold text-white"
        style={{ background: c }}
      >
        限时
      </span>
      <span className="flex h-16 w-16 shrink-0 items-center justify-center overflow-hidden rounded-2xl bg-white text-3xl transition-transform group-hover:rotate-6 group-hover:scale-110">
        {topic.cover_emoji || "🎈"}
      </span>
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2">
          <span
            className="inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] text-white"
            style={{ background: c }}
          >
            <Sparkles size={11} /> 专题
          </span>
          <span className="text-xs" style={{ color: theme || "#9A3412" }}>
            {stats.types} 类模板 · 共 {stats.totalPages} 张 · 一键导出整套
          </span>
        </span>
        <span className="mt-1 block truncate text-xl font-bold" style={{ color: theme || "#7C2D12" }}>
          {topic.title}
        </span>
        {topic.subtitle && (
          <span className="mt-0.5 block truncate text-sm" style={{ color: withAlpha(theme || "#9A3412", 0.85) }}>
            {topic.subtitle}
          </span>
        )}
      </span>
      <span
        className="inline-flex shrink-0 items-center gap-1 rounded-full px-4 py-2 text-sm font-medium text-white"
        style={{ background: c }}
      >
        进入专题 <ChevronRight size={14} />
      </span>
    </button>
  );
}

function StaticBanner() {
  return (
    <div
      className="flex w-full items-center gap-5 rounded-2xl border p-5"
      style={{ background: "linear-gradient(135deg, #FFF7ED 0%, #FFEDD5 100%)", borderColor: "#FED7AA" }}
      data-testid="static-banner"
    >
      <span className="flex h-14 w-14 items-center justify-center rounded-2xl bg-white text-2xl">🎈</span>
      <span>
        <span className="flex items-center gap-2">
          <span className="rounded-full px-2 py-0.5 text-[11px] text-white" style={{ background: "#FB923C" }}>
            节日专题
          </span>
          <span className="text-xs" style={{ color: "#9A3412" }}>
            节日资料整套打印
          </span>
        </span>
        <span className="mt-1 block text-lg font-bold" style={{ color: "#7C2D12" }}>
          一份藏在打印机里的礼物
        </span>
        <span className="block text-sm" style={{ color: "#9A3412" }}>
          节日主题资料 · 一键打印整套（开发中）
        </span>
      </span>
    </div>
  );
}

export function TemplateCard({ template, onOpen }: { template: TemplateRecord; onOpen: (t: TemplateRecord) => void }) {
  const wip = isWipTemplate(template);
  return (
    <button
      type="button"
      onClick={() => onOpen(template)}
      data-testid="template-card"
      className={cn(
        "relative flex flex-col items-start gap-2 rounded-xl border border-line bg-white p-4 text-left shadow-card transition-all hover:-translate-y-0.5 hover:shadow-card-hover",
        wip && "opacity-80 hover:opacity-100",
      )}
    >
      {wip && <WipBadge className="absolute right-3 top-3" />}
      <TemplateIconTile icon={template.icon} category={template.category} size={40} />
      <span className="text-sm font-semibold text-ink">{template.title}</span>
      <span className="line-clamp-2 text-xs text-muted">{template.description}</span>
    </button>
  );
}

/** The home page's word that the service could not be reached (or answered wrongly), with 重试. */
export function ServiceFailure({ unreachable, onRetry, retrying }: { unreachable: boolean; onRetry: () => void; retrying: boolean }) {
  return (
    <div role="alert" data-testid="home-failure" className="flex items-center gap-4 rounded-2xl border border-red-200 bg-red-50 p-4">
      <span className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-white text-red-500">
        <WifiOff size={22} />
      </span>
      <span className="min-w-0 flex-1">
        <span className="block text-base font-semibold text-red-700">{unreachable ? "无法连接服务" : "加载失败"}</span>
        <span className="block text-xs text-red-600">加载内容失败，请检查网络或后端服务</span>
      </span>
      <Button variant="outline" onClick={onRetry} loading={retrying} className="shrink-0">
        <RotateCcw size={14} />
        重试
      </Button>
    </div>
  );
}

// The last active-topic answer of this page life: a second visit shows its banner at once
// instead of the static one for the time the request takes.
let lastTopic: { topic: Topic | null } | null = null;

/** For tests: forget the remembered topic. */
export function forgetHomeTopic(): void {
  lastTopic = null;
}

function formatTime(text: string): string {
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? String(text ?? "") : d.toLocaleString("zh-CN");
}

interface DrawerRequest {
  template: TemplateRecord;
  params?: Record<string, unknown>;
  key: number;
}

export function HomePage() {
  const templates = useTemplateStore((s) => s.templates);
  const templatesLoaded = useTemplateStore((s) => s.loaded);
  const [recent, setRecent] = useState<HistoryEntry[]>([]);
  const [loading, setLoading] = useState(true);
  // undefined: not known yet (neither banner is shown, so none flashes)
  const [topic, setTopic] = useState<Topic | null | undefined>(() => lastTopic?.topic);
  const [drawer, setDrawer] = useState<DrawerRequest | null>(null);
  const templatesFailed = useTemplateStore((s) => s.failed);
  const childFailed = useChildStore((s) => s.failed);
  const [attempt, setAttempt] = useState(0);
  const [retrying, setRetrying] = useState(false);
  const failure = !templatesLoaded && templatesFailed ? templatesFailed : childFailed;

  const retry = async () => {
    setRetrying(true);
    try {
      const jobs: Promise<unknown>[] = [useTemplateStore.getState().refresh(true)];
      if (useSessionStore.getState().isAuthenticated) jobs.push(useChildStore.getState().refresh());
      await Promise.all(jobs);
    } finally {
      setRetrying(false);
      setAttempt((n) => n + 1);
    }
  };

  useEffect(() => {
    let alive = true;
    (async () => {
      await useTemplateStore.getState().refresh();
      if (!alive) return;
      const history = await listHistory({ page: 1, page_size: 5 });
      if (!alive) return;
      setRecent(
        history && history.code === 0 && history.data
          ? listOf<Record<string, unknown>>(history.data).map(normalizeHistory)
          : [],
      );
      try {
        const reply = await getActiveTopic();
        if (!alive) return;
        const active = reply && reply.code === 0 ? normalizeTopic(reply.data) : null;
        // no answer at all keeps what an earlier visit knew
        if (reply || !lastTopic) lastTopic = { topic: active };
        setTopic(lastTopic.topic);
      } catch (err) {
        console.warn("[home] active_topic_fetch_failed", err);
        if (alive) setTopic((t) => t ?? null);
      }
      if (alive) setLoading(false);
    })();
    return () => {
      alive = false;
    };
  }, [attempt]);

  useEffect(() => {
    if (templatesLoaded) setLoading(false);
  }, [templatesLoaded]);

  const openTemplate = (t: TemplateRecord) => {
    if (canOpenTemplate(t)) {
      console.info(`[home] open_generator code=${t.code}`);
      setDrawer({ template: t, key: Date.now() });
    } else {
      console.info(`[home] template_click_wip code=${t.code}`);
      showWipToast();
    }
  };

  const openHistory = (entry: HistoryEntry) => {
    const t = templates.find((x) => x.code === entry.template_code);
    if (!t) {
      console.warn(`[home] history_template_missing code=${entry.template_code}`);
      return;
    }
    if (!canOpenTemplate(t)) {
      showWipToast();
      return;
    }
    console.info(`[home] open_history code=${entry.template_code}`);
    // A stored snapshot is laid over the defaults so a partial one still gives the panel every field.
    const saved = parseParamsSnapshot(entry.params);
    const defaults = getGenerator(t.code)?.defaultParams;
    setDrawer({ template: t, params: saved && defaults ? { ...defaults, ...saved } : saved, key: Date.now() });
  };

  const sections = categoryOrder
    .map((key) => ({
      key,
      items: templates
        .filter((t) => t.category === key)
        .slice()
        .sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0)),
    }))
    .filter((s) => s.items.length > 0);

  return (
    <div className="flex flex-col gap-6 px-8 pt-6 pb-10">
      {failure && <ServiceFailure unreachable={failure === "unreachable"} onRetry={() => void retry()} retrying={retrying} />}
      <ChildCard />
      {topic ? (
        <TopicBanner topic={topic} />
      ) : topic === null ? (
        <StaticBanner />
      ) : (
        <div aria-hidden="true" data-testid="banner-placeholder" className="h-[106px] w-full rounded-2xl border border-line bg-white/40" />
      )}
      {loading ? (
        <div className="py-8 text-center text-sm text-muted">正在加载内容…</div>
      ) : (
        <>
          {sections.map((s) => (
            <section key={s.key} data-testid={`category-${s.key}`}>
              <div className="mb-3 flex items-center justify-between">
                <h2 className="text-base font-semibold text-ink">{categoryNames[s.key]}</h2>
                <Link to={`/category/${s.key}`} className="text-xs text-muted hover:text-primary">
                  查看全部 ›
                </Link>
              </div>
              <div className="grid grid-cols-4 gap-3">
                {s.items.map((t) => (
                  <TemplateCard key={String(t.id ?? t.code)} template={t} onOpen={openTemplate} />
                ))}
              </div>
            </section>
          ))}
          {recent.length > 0 && (
            <section data-testid="recent">
              <div className="mb-3 flex items-center justify-between">
                <h2 className="text-base font-semibold text-ink">最近使用</h2>
                <Link to="/history" className="text-xs text-muted hover:text-primary">
                  查看全部 ›
                </Link>
              </div>
              <div className="divide-y divide-line overflow-hidden rounded-xl border border-line bg-white">
                {recent.map((entry) => {
                  const t = templates.find((x) => x.code === entry.template_code);
                  const openable = !!t && canOpenTemplate(t);
                  return (
                    <div
                      key={String(entry.id)}
                      role={openable ? "button" : undefined}
                      tabIndex={openable ? 0 : undefined}
                      onClick={() => openHistory(entry)}
                      onKeyDown={(e) => {
                        if (openable && (e.key === "Enter" || e.key === " ")) {
                          e.preventDefault();
                          openHistory(entry);
                        }
                      }}
                      className={cn(
                        "flex items-center gap-3 px-4 py-3",
                        openable ? "cursor-pointer hover:bg-line2" : "opacity-70",
                      )}
                    >
                      <TemplateIconTile icon={t?.icon} category={t?.category} size={40} />
                      <div className="min-w-0">
                        <div className="truncate text-sm font-medium text-ink">{entry.template_title}</div>
                        <div className="text-xs text-muted">
                          {formatTime(entry.created_at)} · {entry.page_count} 页
                        </div>
                      </div>
                    </div>
                  );
                })}
              </div>
            </section>
          )}
        </>
      )}
      {drawer && (
        <GeneratorDrawer
          key={drawer.key}
          template={drawer.template}
          initialParams={drawer.params}
          open
          onClose={() => setDrawer(null)}
        />
      )}
    </div>
  );
}
