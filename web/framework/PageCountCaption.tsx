import clsx from "clsx";
import { pageCountText } from "./pageCount";

export { pageCountText };

export interface PageCountCaptionProps {
  pages: number;
  perPage?: number;
  unit: string;
  total?: number;
  tone?: "muted" | "primary";
  className?: string;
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
