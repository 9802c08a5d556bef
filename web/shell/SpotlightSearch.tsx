import { Search, Sparkles, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useNavigate } from "react-router";
import type { TemplateRecord } from "../service/records";
import {
  categoryColor,
  categoryName,
  categoryNames,
  categoryOrder,
  searchTemplates,
  useTemplateStore,
  type TemplateSearchHit,
} from "../service/templates";
import { canOpenTemplate, isWipTemplate, TemplateIconTile, WipBadge } from "./templateMeta";
import { GeneratorDrawer } from "../output/GeneratorDrawer";
import { cn, showWipToast } from "./ui";

// The search key as the keyboard shows it: ⌘K only on Apple systems, Ctrl+K elsewhere.
export function searchKeyLabel(platform: string): string {
  return /mac|iphone|ipad/i.test(platform) ? "⌘K" : "Ctrl+K";
}
const searchKeyHint = searchKeyLabel(typeof navigator === "undefined" ? "" : navigator.platform || navigator.userAgent);

export function highlightMatch(title: string, query: string): ReactNode {
  const q = query.trim();
  if (!q) return title;
  const at = title.toLowerCase().indexOf(q.toLowerCase());
  if (at < 0) return title;
  return (
    <>
      {title.slice(0, at)}
      <mark className="rounded-sm bg-amber-100 text-amber-900">{title.slice(at, at + q.length)}</mark>
      {title.slice(at + q.length)}
    </>
  );
}

export interface SearchResultItemProps {
  ranked: TemplateSearchHit;
  query: string;
  active: boolean;
  onMouseEnter: () => void;
  onClick: () => void;
}

export function SearchResultItem({ ranked, query, active, onMouseEnter, onClick }: SearchResultItemProps) {
  const t = ranked.template;
  const { fg } = categoryColor(t.category);
  const note =
    ranked.matchedField === "category"
      ? `分类 · ${categoryName(t.category) || t.category}`
      : ranked.matchedField === "tags"
        ? "命中标签"
        : "";
  return (
    <button
      type="button"
      role="option"
      aria-selected={active}
      onMouseEnter={onMouseEnter}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onClick}
      className={cn(
        "relative flex w-full items-center gap-3 rounded-lg px-3 py-2 text-left",
        active && "bg-line2",
      )}
    >
      {active && <span className="absolute left-0 top-1.5 bottom-1.5 w-1 rounded-full" style={{ background: fg }} />}
      <TemplateIconTile icon={t.icon} category={t.category} size={36} />
      <span className="min-w-0 flex-1">
        <span className="flex items-center gap-2 text-sm font-medium text-ink">
          <span className="truncate">{highlightMatch(String(t.title ?? ""), query)}</span>
          {isWipTemplate(t) && <WipBadge />}
        </span>
        <span className="block truncate text-xs text-muted">
          {note && <span className="mr-1.5">{note}</span>}
          {t.description}
        </span>
      </span>
    </button>
  );
}

export function SpotlightSearch() {
  const navigate = useNavigate();
  const templates = useTemplateStore((s) => s.templates);
  const loaded = useTemplateStore((s) => s.loaded);
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const [includeWip, setIncludeWip] = useState(false);
  const [opened, setOpened] = useState<{ template: TemplateRecord; key: number } | null>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  useEffect(() => {
    useTemplateStore
      .getState()
      .refresh()
      .catch((err) => console.warn("[spotlight] template_refresh_failed", err));
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if ((e.key === "k" || e.key === "K") && (e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        inputRef.current?.focus();
        inputRef.current?.select();
        setOpen(true);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (boxRef.current && !boxRef.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onDown);
    return () => document.removeEventListener("pointerdown", onDown);
  }, [open]);

  const results = useMemo(
    () => (text.trim() ? searchTemplates(templates, text, { includeWip }) : []),
    // the list is worked out again when the number of templates changes
    [text, includeWip, templates.length],
  );

  useEffect(() => setActive(0), [text, includeWip]);

  const closePanel = () => {
    setOpen(false);
    setText("");
    setActive(0);
  };

  const choose = (t: TemplateRecord) => {
    if (canOpenTemplate(t)) {
      console.info("[spotlight] open_generator code=%s", t.code);
      setOpened({ template: t, key: Date.now() });
      closePanel();
    } else {
      console.info("[spotlight] template_wip code=%s", t.code);
      showWipToast();
    }
  };

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Escape") {
      e.preventDefault();
      if (text) setText("");
      else {
        inputRef.current?.blur();
        setOpen(false);
      }
      return;
    }
    if (!open) return;
    if (e.key === "ArrowDown") {
      e.preventDefault();
      setActive((a) => Math.min(a + 1, Math.max(0, results.length - 1)));
    } else if (e.key === "ArrowUp") {
      e.preventDefault();
      setActive((a) => Math.max(a - 1, 0));
    } else if (e.key === "Enter" && results.length > 0) {
      e.preventDefault();
      const hit = results[Math.min(active, results.length - 1)];
      if (hit) choose(hit.template);
    }
  };

  const goto = (path: string) => {
    closePanel();
    navigate(path);
  };

  return (
    <div ref={boxRef} className="relative w-full max-w-[448px] flex-1" data-testid="spotlight">
      <div className="relative">
        <Search size={16} className="pointer-events-none absolute left-3 top-1/2 -translate-y-1/2 text-muted-foreground" />
        <input
          ref={inputRef}
          type="text"
          value={text}
          placeholder="搜索内容、模板或主题…"
          aria-label="搜索模板"
          onFocus={() => setOpen(true)}
          onChange={(e) => {
            setText(e.target.value);
            setOpen(true);
          }}
          onKeyDown={onKeyDown}
          className="h-9 w-full rounded-lg border border-transparent bg-line2 pl-9 pr-12 text-sm text-ink outline-none transition-colors focus:border-primary focus:bg-white"
        />
        {text ? (
          <button
            type="button"
            aria-label="清空"
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => {
              setText("");
              inputRef.current?.focus();
            }}
            className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-muted hover:bg-line"
          >
            <X size={14} />
          </button>
        ) : (
          <kbd className="pointer-events-none absolute right-2.5 top-1/2 -translate-y-1/2 rounded border border-line bg-white px-1.5 text-[10px] text-muted">
            {searchKeyHint}
          </kbd>
        )}
      </div>
      {open && (
        <div
          role="listbox"
          aria-label="搜索结果"
          className="absolute left-0 right-0 top-11 z-30 max-h-[420px] animate-fade-in overflow-y-auto rounded-xl border border-line bg-white p-2 shadow-card-hover"
        >
          {!text.trim() ? (
            <div className="p-2">
              <div className="mb-2 text-xs font-medium text-muted">快捷分类</div>
              <div className="flex flex-wrap gap-2">
                {categoryOrder.map((key) => {
                  const c = categoryColor(key);
                  return (
                    <button
                      key={key}
                      type="button"
                      onClick={() => goto(`/category/${key}`)}
                      className="rounded-full border border-line px-3 py-1 text-xs transition-colors hover:[background:var(--chip-bg)]"
                      style={{ color: c.fg, ["--chip-bg" as string]: c.bg }}
                    >
                      {categoryNames[key]}
                    </button>
                  );
                })}
              </div>
              <div className="mt-3 flex items-center gap-1.5 text-xs text-muted-foreground">
                <Sparkles size={12} /> 按 {searchKeyHint} 随时唤起搜索 · 输入模板名、关键词或分类
              </div>
            </div>
          ) : results.length > 0 ? (
            <div>
              <div className="flex items-center justify-between px-2 py-1.5 text-xs text-muted">
                <span>模板 ({results.length})</span>
                <label className="flex items-center gap-1">
                  <input type="checkbox" checked={includeWip} onChange={(e) => setIncludeWip(e.target.checked)} />
                  也显示规划中
                </label>
              </div>
              {results.map((hit, i) => (
                <SearchResultItem
                  key={String(hit.template.id ?? hit.template.code)}
                  ranked={hit}
                  query={text}
                  active={i === active}
                  onMouseEnter={() => setActive(i)}
                  onClick={() => choose(hit.template)}
                />
              ))}
            </div>
          ) : loaded ? (
            <div className="p-3 text-sm text-muted">
              <div className="text-ink">没找到「{text}」相关的模板</div>
              <div className="mt-1 text-xs">
                试试搜搜「描红」「迷宫」「数学」，或者在
                <button type="button" className="mx-0.5 text-primary" onClick={() => setIncludeWip(true)}>
                  也显示规划中
                </button>
                里看看
              </div>
              <button type="button" className="mt-2 text-xs text-primary" onClick={() => goto("/profile")}>
                告诉我们你想要的模板 →
              </button>
            </div>
          ) : null}
          {!loaded && <div className="px-3 py-2 text-xs text-muted-foreground">正在加载模板…</div>}
        </div>
      )}
      {opened && (
        <GeneratorDrawer key={opened.key} template={opened.template} open onClose={() => setOpened(null)} />
      )}
    </div>
  );
}
