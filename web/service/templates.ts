import { create } from "zustand";
import { listOf } from "./api";
import { listTemplates } from "./endpoints";
import { normalizeTemplate } from "./normalize";
import type { TemplateRecord } from "./records";

export const templateCacheMs = 300000;
export const searchLimit = 8;

export const categoryOrder = ["learn", "puzzle", "craft", "card", "story", "family"] as const;
export type CategoryKey = (typeof categoryOrder)[number];

export const categoryNames: Record<CategoryKey, string> = {
  learn: "学习练习",
  puzzle: "益智游戏",
  craft: "手工美劳",
  card: "知识卡片",
  story: "故事绘本",
  family: "亲子互动",
};

export interface CategoryColor {
  bg: string;
  fg: string;
}

export const categoryColors: Record<CategoryKey, CategoryColor> = {
  learn: { bg: "#DBEAFE", fg: "#2563EB" },
  puzzle: { bg: "#DCFCE7", fg: "#16A34A" },
  craft: { bg: "#FFE4E6", fg: "#E11D48" },
  card: { bg: "#FEF3C7", fg: "#B45309" },
  story: { bg: "#EDE9FE", fg: "#7C3AED" },
  family: { bg: "#FCE7F3", fg: "#DB2777" },
};

const unknownColor: CategoryColor = { bg: "#F3F4F6", fg: "#6B7280" };

function known(key: unknown): key is CategoryKey {
  return typeof key === "string" && Object.prototype.hasOwnProperty.call(categoryNames, key);
}

export function categoryColor(key: string | null | undefined): CategoryColor {
  return known(key) ? categoryColors[key] : unknownColor;
}

export function categoryName(key: string | null | undefined): string {
  return known(key) ? categoryNames[key] : "";
}

export type MatchedField = "title" | "tags" | "category" | "description";

export interface TemplateSearchHit {
  template: TemplateRecord;
  score: number;
  matchedField: MatchedField;
}

interface TemplateState {
  templates: TemplateRecord[];
  loaded: boolean;
  loadedAt: number;
  loading: boolean;
  /** Why the last refresh failed ("unreachable": no answer), or null. */
  failed: "unreachable" | "error" | null;
  refresh: (force?: boolean) => Promise<void>;
}

export const useTemplateStore = create<TemplateState>((set, get) => {
  // A caller that asks while a load is under way waits for that load, so what it reads next is
  // that load's result, not the list from before it.
  let inFlight: Promise<void> | null = null;
  const load = async (): Promise<void> => {
    set({ loading: true });
    try {
      const reply = await listTemplates();
      if (reply && reply.code === 0 && reply.data) {
        const templates = listOf<Record<string, unknown>>(reply.data).map(normalizeTemplate);
        set({ templates, loaded: true, loadedAt: Date.now(), loading: false, failed: null });
        console.info(`[template-store] refreshed count=${templates.length}`);
      } else {
        console.warn(`[template-store] refresh_failed code=${reply?.code} msg=${reply?.msg}`);
        set({ loading: false, failed: reply ? "error" : "unreachable" });
      }
    } catch (err) {
      console.warn("[template-store] refresh_error err=", err);
      set({ loading: false, failed: "unreachable" });
    }
  };
  return {
    templates: [],
    loaded: false,
    loadedAt: 0,
    loading: false,
    failed: null,
    refresh: (force = false) => {
      if (inFlight) return inFlight;
      const s = get();
      if (!force && s.loaded && Date.now() - s.loadedAt < templateCacheMs) return Promise.resolve();
      inFlight = load().finally(() => (inFlight = null));
      return inFlight;
    },
  };
});

const text = (v: unknown): string => (typeof v === "string" ? v : v === null || v === undefined ? "" : String(v));

export function searchTemplates(
  templates: readonly TemplateRecord[],
  query: string,
  { includeWip = false }: { includeWip?: boolean } = {},
): TemplateSearchHit[] {
  const q = query.trim().toLowerCase();
  if (!q) return [];
  const hits: Array<TemplateSearchHit & { at: number }> = [];
  templates.forEach((t, at) => {
    if (t.status === 0) return;
    if (t.status !== 1 && !includeWip) return;
    let score = 0;
    let matchedField: MatchedField = "description";
    if (text(t.title).toLowerCase().includes(q)) {
      score += 3;
      matchedField = "title";
    }
    const tags = Array.isArray(t.tags) ? t.tags : [];
    if (tags.some((tag) => text(tag).toLowerCase().includes(q))) {
      score += 2;
      if (matchedField === "description") matchedField = "tags";
    }
    if (categoryName(t.category).toLowerCase().includes(q)) {
      score += 2;
      if (matchedField === "description") matchedField = "category";
    }
    if (text(t.description).toLowerCase().includes(q)) score += 1;
    if (score > 0) hits.push({ template: t, score, matchedField, at });
  });
  const order = (t: TemplateRecord) => (typeof t.sort_order === "number" ? t.sort_order : 0);
  hits.sort((a, b) => b.score - a.score || order(a.template) - order(b.template) || a.at - b.at);
  return hits.slice(0, searchLimit).map(({ template, score, matchedField }) => ({ template, score, matchedField }));
}

export function search(query: string, opts: { includeWip?: boolean } = {}): TemplateSearchHit[] {
  return searchTemplates(useTemplateStore.getState().templates, query, opts);
}
