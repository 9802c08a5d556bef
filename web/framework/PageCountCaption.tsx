import clsx from "clsx";

export interface PageCountCaptionProps {
  pages: number;
  perPage?: number;
  unit: string;
  total?: number;
  tone?: "muted" | "primary";
  className?: string;
}

export function pageCountText(pages: number, unit: string, perPage?: number, total?: number): string {
  const p = Math.max(0, Math.trunc(pages) || 0);
  if (perPage === undefined) return `共 ${p} 页`;
  const k = Math.max(0, Math.trunc(perPage) || 0);
  if (k <= 1) return `共 ${p} 页（每页 1 个${unit}）`;
  const product = p * k;
  if (total !== undefined && total !== product) return `共 ${p} 页 · ${total} ${unit}（每页 ${k}）`;
  return `共 ${p} 页 × ${k} ${unit} / 页 = ${product} ${unit}`;
}

export function PageCountCaption({ pages, perPage, unit, total, tone = "muted", className = "" }: PageCountCaptionProps) {
  return (
    <div
      className={clsx("text-[11px]", tone === "primary" ? "font-medium text-[#3B82F6]" : "text-[#9CA3AF]", className)}
    >
      {pageCountText(pages, unit, perPage, total)}
    </div>
  );
}
