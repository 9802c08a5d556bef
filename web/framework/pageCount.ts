// The page-count line under a panel's slider, as text, so that code without a page (tests, the
// document worker) words it the same way.

/** "共 3 页 × 4 张 / 页 = 12 张", or "共 3 页" without a per-page count. */
export function pageCountText(pages: number, unit: string, perPage?: number, total?: number): string {
  const p = Math.max(0, Math.trunc(pages) || 0);
  if (perPage === undefined) return `共 ${p} 页`;
  const k = Math.max(0, Math.trunc(perPage) || 0);
  if (k <= 1) return `共 ${p} 页（每页 1 个${unit}）`;
  const product = p * k;
  if (total !== undefined && total !== product) return `共 ${p} 页 · ${total} ${unit}（每页 ${k}）`;
  return `共 ${p} 页 × ${k} ${unit} / 页 = ${product} ${unit}`;
}
