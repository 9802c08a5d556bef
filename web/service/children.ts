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

export const childNameLimit = 12;

export function birthdayDate(text: string | null | undefined): string {
  const m = typeof text === "string" ? /^\d{4}-\d{2}-\d{2}/.exec(text) : null;
  return m ? m[0] : "";
}

interface ChildState {
  current: ChildProfile | null;
  list: ChildProfile[];
  loading: boolean;
  loaded: boolean;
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
  refresh: async () => {
    set({ loading: true });
    try {
      const reply = await listChildren();
      if (reply && reply.code === 0 && reply.data) {
        const list = listOf<Record<string, unknown>>(reply.data).map(normalizeChild);
        const prev = get().current;
        const current =
          (prev && list.find((c) => c.id === prev.id)) || list.find((c) => c.is_default === true) || list[0] || null;
        set({ list, current, loaded: true });
        console.info(`[child] refresh count=${list.length} current_id=${current ? current.id : "none"}`);
      } else {
        console.warn(`[child] refresh_failed code=${reply?.code} msg=${reply?.msg}`);
        set({ loaded: true });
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
  reset: () => set({ current: null, list: [], loaded: false }),
}));
