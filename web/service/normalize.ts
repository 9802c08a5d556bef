// Service rows are outside input: coerce each field to the type the pages draw with, so a row of
// the wrong shape shows as blanks instead of breaking the render.
import type { ChildProfile, HistoryEntry, Id, TemplateRecord, Topic, TopicItem } from "./records";

type Row = Record<string, unknown>;

const str = (v: unknown): string =>
  typeof v === "string" ? v : typeof v === "number" || typeof v === "boolean" ? String(v) : "";
const num = (v: unknown, fallback = 0): number => {
  const n = typeof v === "number" ? v : typeof v === "string" && v.trim() !== "" ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};
const id = (v: unknown): Id => (typeof v === "number" || typeof v === "string" ? v : "");

export function normalizeTemplate(r: Row): TemplateRecord {
  return {
    id: id(r.id),
    code: str(r.code),
    title: str(r.title),
    description: str(r.description),
    category: str(r.category),
    tags: Array.isArray(r.tags) ? r.tags.map(str).filter(Boolean) : [],
    icon: str(r.icon),
    status: num(r.status, -1),
    sort_order: num(r.sort_order),
  };
}

export function normalizeChild(r: Row): ChildProfile {
  return {
    id: id(r.id),
    name: str(r.name),
    gender: num(r.gender),
    birthday: typeof r.birthday === "string" ? r.birthday : null,
    avatar_emoji: str(r.avatar_emoji),
    is_default: r.is_default === true,
    preferences: str(r.preferences),
  };
}

export function normalizeHistory(r: Row): HistoryEntry {
  return {
    id: id(r.id),
    template_code: str(r.template_code),
    template_title: str(r.template_title),
    params: str(r.params),
    page_count: num(r.page_count),
    created_at: str(r.created_at),
  };
}

/**
 * A colour the page may put in a style: "#" and three or six hexadecimal digits (three are
 * written out as six, so `withAlpha` can add its alpha). Anything else, such as "url(…)" or
 * "red;background:…", is no colour and gives the empty text (the page's default colour).
 */
export function serviceColor(v: unknown): string {
  const text = str(v).trim();
  const short = /^#?([0-9a-fA-F])([0-9a-fA-F])([0-9a-fA-F])$/.exec(text);
  if (short) return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`;
  const long = /^#?([0-9a-fA-F]{6})$/.exec(text);
  return long ? `#${long[1]}` : "";
}

/** A topic's cover is one picture-like character: the first one of what the service sends. */
export function coverEmoji(v: unknown): string {
  const text = str(v).trim();
  if (!text) return "";
  if (typeof Intl !== "undefined" && "Segmenter" in Intl) {
    const first = new Intl.Segmenter("zh", { granularity: "grapheme" }).segment(text)[Symbol.iterator]().next();
    return first.done ? "" : first.value.segment;
  }
  return Array.from(text)[0] ?? "";
}

export function normalizeTopic(v: unknown): Topic | null {
  if (v === null || typeof v !== "object" || Array.isArray(v)) return null;
  const r = v as Row;
  const slug = str(r.slug);
  if (!slug) return null;
  const items: TopicItem[] = Array.isArray(r.items)
    ? r.items
        .filter((x): x is Row => x !== null && typeof x === "object")
        .map((x) => ({
          id: id(x.id),
          template_code: str(x.template_code),
          recommended_params: str(x.recommended_params),
          caption: str(x.caption),
        }))
    : [];
  return {
    slug,
    title: str(r.title),
    subtitle: str(r.subtitle),
    description: str(r.description),
    cover_emoji: coverEmoji(r.cover_emoji),
    theme_color: serviceColor(r.theme_color),
    items,
  };
}
