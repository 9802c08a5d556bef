// Pure parts of the category, favourites, history and profile pages.
import { GitBranch, Link2, ListOrdered, Calculator, type LucideIcon } from "lucide-react";
import { birthdayDate } from "../../service/children";
import type { ChildProfile, FavoriteEntry, HistoryEntry, Id } from "../../service/records";
import { templateIcons } from "../templateMeta";

export const historyPageSize = 20;

export const categoryPages: Record<string, { title: string; subtitle: string }> = {
  learn: { title: "学习练习", subtitle: "口算 / 描红 / 拼音 / 看图识字" },
  puzzle: { title: "益智游戏", subtitle: "迷宫 / 连点 / 找不同 / 数独" },
  craft: { title: "手工美劳", subtitle: "涂色 / 折纸 / 素描 / 剪纸" },
  card: { title: "知识卡片", subtitle: "十万个为什么 / 古诗 / 认知图鉴" },
  story: { title: "故事绘本", subtitle: "睡前 / 寓言 / 看图编故事" },
  family: { title: "亲子互动", subtitle: "成长册 / 奖励表 / 节日贺卡" },
};

export function categoryPage(key: string | undefined): { title: string; subtitle: string } | null {
  return key && Object.prototype.hasOwnProperty.call(categoryPages, key) ? categoryPages[key] : null;
}

// The category page draws "dot" as a branch and knows two names the rest of the page does not.
export const categoryPageIcons: Record<string, LucideIcon> = {
  ...templateIcons,
  dot: GitBranch,
  "link-2": Link2,
  "list-ordered": ListOrdered,
};

export function categoryPageIcon(name: string | null | undefined): LucideIcon {
  return typeof name === "string" && Object.prototype.hasOwnProperty.call(categoryPageIcons, name)
    ? categoryPageIcons[name]
    : Calculator;
}

export interface HistoryGroup {
  label: "今天" | "昨天" | "本周" | "更早";
  items: HistoryEntry[];
}

export function groupHistoryByDay(entries: readonly HistoryEntry[], now: Date = new Date()): HistoryGroup[] {
  const t = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  const groups: HistoryGroup[] = [
    { label: "今天", items: [] },
    { label: "昨天", items: [] },
    { label: "本周", items: [] },
    { label: "更早", items: [] },
  ];
  for (const e of entries) {
    const at = new Date(e.created_at).getTime();
    const i = !(at >= t - 144 * 3_600_000) ? 3 : at >= t ? 0 : at >= t - 24 * 3_600_000 ? 1 : 2;
    groups[i].items.push(e);
  }
  return groups.filter((g) => g.items.length > 0);
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatFavoriteDate(text: string): string {
  const d = new Date(text);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getMonth() + 1} 月 ${d.getDate()} 日`;
}

export function formatHistoryTime(text: string): string {
  const d = new Date(text);
  if (Number.isNaN(d.getTime())) return "";
  return `${d.getMonth() + 1}.${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function childSummary(child: Pick<ChildProfile, "gender" | "birthday">): string {
  const parts: string[] = [];
  if (child.gender === 1) parts.push("男孩");
  else if (child.gender === 2) parts.push("女孩");
  const birthday = birthdayDate(child.birthday);
  if (birthday) parts.push(`生日 ${birthday}`);
  return parts.length ? parts.join(" · ") : "未填写更多信息";
}

type Row = Record<string, unknown>;
const str = (v: unknown): string => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const id = (v: unknown): Id => (typeof v === "number" || typeof v === "string" ? v : "");

export function normalizeFavorite(r: Row): FavoriteEntry {
  const out: FavoriteEntry = {
    id: id(r.id),
    template_code: str(r.template_code),
    params: str(r.params),
    created_at: str(r.created_at),
  };
  if (typeof r.note === "string" && r.note) out.note = r.note;
  return out;
}
