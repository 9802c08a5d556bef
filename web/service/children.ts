import { create } from "zustand";
import { listOf } from "./api";
import { listChildren } from "./endpoints";
import { normalizeChild } from "./normalize";
import type { ChildProfile, Id } from "./records";

export const avatarEmojis = ["🐰", "🐱", "🐶", "🐼", "🦊", "🐯", "🐸", "🦄", "🐲", "🐢", "🦋", "🐝"] as const;
export const defaultAvatar = avatarEmojis[0];

export const genderOptions: ReadonlyArray<{ value: number; label: string }> = [
  { value: 0, label: "未填" },
  { value: 1, label: "男孩" },
  { value: 2, label: "女孩" },
];

/** At most this many code points, so the service (which counts the same way) takes every name. */
export const childNameLimit = 12;

const graphemes = (text: string): string[] => {
  if (typeof Intl !== "undefined" && "Segmenter" in Intl) {
    return Array.from(new Intl.Segmenter("zh", { granularity: "grapheme" }).segment(text), (s) => s.segment);
  }
  return Array.from(text);
};

/** The characters a reader sees (an emoji with its modifiers is one), in order. */
export function nameCharacters(text: string): string[] {
  return graphemes(text);
}

/**
 * The name cut to `childNameLimit` code points, only between characters: an emoji or a letter
 * with its marks is kept whole or left out whole, never split.
 * Example: `cutChildName("一二三四五六七八九十壹😀贰")` keeps the emoji as the twelfth character.
 */
export function cutChildName(text: string, limit: number = childNameLimit): string {
  let out = "";
  let used = 0;
  for (const ch of graphemes(text)) {
    const n = Array.from(ch).length;
    if (used + n > limit) break;
    out += ch;
    used += n;
  }
  return out;
}

// What the service says about the request itself rather than about the child: field codes,
// JSON, HTTP words. A parent gets the dialog's own line instead.
const requestWording = new Set(["请求无效", "接口不存在", "请求体过大", "服务内部错误"]);

/** The service's message when it is meant for a parent; nothing for its internal wording. */
export function parentFacingMessage(msg: string | null | undefined): string | null {
  if (typeof msg !== "string") return null;
  const text = msg.trim();
  if (!text || /[A-Za-z_]/.test(text.replace(/\d+/g, "")) || requestWording.has(text)) return null;
  return text;
}

export function birthdayDate(text: string | null | undefined): string {
  const m = typeof text === "string" ? /^\d{4}-\d{2}-\d{2}/.exec(text) : null;
  return m ? m[0] : "";
}

/** Why the last list refresh failed: no answer at all, or an answer that was not the list. */
export type LoadFailure = "unreachable" | "error";

interface ChildState {
  current: ChildProfile | null;
  list: ChildProfile[];
  loading: boolean;
  loaded: boolean;
  /** Set while the list could not be loaded: the pages then never say there is no child. */
  failed: LoadFailure | null;
  refresh: () => Promise<void>;
  upsert: (child: ChildProfile) => void;
  remove: (id: Id) => void;
  reset: () => void;
}

export const useChildStore = create<ChildState>((set, get) => ({
  current: null,
  list: [],
  loading: false,
  loaded: false,
  failed: null,
  refresh: async () => {
    set({ loading: true });
    try {
      const reply = await listChildren();
      if (reply && reply.code === 0 && reply.data) {
        const list = listOf<Record<string, unknown>>(reply.data).map(normalizeChild);
        const prev = get().current;
        const current =
          (prev && list.find((c) => c.id === prev.id)) || list.find((c) => c.is_default === true) || list[0] || null;
        set({ list, current, loaded: true, failed: null });
        console.info(`[child] refresh count=${list.length} current_id=${current ? current.id : "none"}`);
      } else {
        console.warn(`[child] refresh_failed code=${reply?.code} msg=${reply?.msg}`);
        set({ loaded: true, failed: reply ? "error" : "unreachable" });
      }
    } finally {
      set({ loading: false });
    }
  },
  upsert: (raw) => {
    const child = normalizeChild(raw as unknown as Record<string, unknown>);
    const { list, current } = get();
    const at = list.findIndex((c) => c.id === child.id);
    const next = at >= 0 ? list.map((c, i) => (i === at ? child : c)) : [...list, child];
    set({ list: next, current: !current || current.id === child.id ? child : current });
  },
  remove: (id) => {
    const { list, current } = get();
    const next = list.filter((c) => c.id !== id);
    set({ list: next, current: current && current.id === id ? (next[0] ?? null) : current });
  },
  reset: () => set({ current: null, list: [], loaded: false, failed: null }),
}));
