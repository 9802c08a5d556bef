import { categoryColor } from "../../service/templates";
import type { TemplateRecord } from "../../service/records";
import { templateIcon } from "../templateMeta";
import { cn } from "../ui";

// The icon tile of a favourite or history row: the template's icon and colours, calculator and grey without one.
export function ListIconTile({ template, size = 40, className }: { template?: TemplateRecord; size?: number; className?: string }) {
  const Icon = templateIcon(template?.icon);
  const { bg, fg } = categoryColor(template?.category);
  return (
    <span
      className={cn("inline-flex shrink-0 items-center justify-center rounded-lg", className)}
      style={{ width: size, height: size, background: bg, color: fg }}
    >
      <Icon size={Math.round(size * 0.5)} />
    </span>
  );
}
