// Pager entries for page p of n: at most five numbers around p, the ends and gaps beside them.
export type PagerItem = { kind: "page"; page: number } | { kind: "gap"; key: "before" | "after" };

export function pagerItems(page: number, pageCount: number): PagerItem[] {
  const n = Math.max(1, pageCount);
  const p = Math.min(Math.max(1, page), n);
  let start = Math.max(1, p - 2);
  const end = Math.min(n, start + 4);
  start = Math.max(1, end - 4);
  const items: PagerItem[] = [];
  if (start > 1) {
    items.push({ kind: "page", page: 1 });
    if (start > 2) items.push({ kind: "gap", key: "before" });
  }
  for (let i = start; i <= end; i++) items.push({ kind: "page", page: i });
  if (end < n) {
    if (end < n - 1) items.push({ kind: "gap", key: "after" });
    items.push({ kind: "page", page: n });
  }
  return items;
}
