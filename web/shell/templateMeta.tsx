import {
  Award,
  Baby,
  Bird,
  BookMarked,
  Calculator,
  CircleDot,
  CircleQuestionMark,
  Feather,
  GitBranch,
  Globe,
  Grid3x3,
  Image,
  Languages,
  Leaf,
  ListChecks,
  Mail,
  MessageCircleQuestionMark,
  Palette,
  Pencil,
  PenTool,
  ScrollText,
  Scissors,
  Search,
  Users,
  type LucideIcon,
} from "lucide-react";
import type { TemplateRecord } from "../service/records";
import { categoryColor } from "../service/templates";
import { hasGenerator } from "./registry";
import { cn } from "./ui";

export const templateIcons: Record<string, LucideIcon> = {
  calculator: Calculator,
  "pen-tool": PenTool,
  "git-branch": GitBranch,
  dot: CircleDot,
  languages: Languages,
  image: Image,
  search: Search,
  "grid-3x3": Grid3x3,
  palette: Palette,
  bird: Bird,
  pencil: Pencil,
  "list-checks": ListChecks,
  scissors: Scissors,
  "help-circle": CircleQuestionMark,
  "message-circle-question": MessageCircleQuestionMark,
  "scroll-text": ScrollText,
  leaf: Leaf,
  "book-marked": BookMarked,
  users: Users,
  feather: Feather,
  globe: Globe,
  baby: Baby,
  award: Award,
  mail: Mail,
};

export function templateIcon(name: string | null | undefined): LucideIcon {
  return typeof name === "string" && Object.prototype.hasOwnProperty.call(templateIcons, name)
    ? templateIcons[name]
    : Calculator;
}

/** A template opens when it is available and a generator serves its code. */
export function canOpenTemplate(t: Pick<TemplateRecord, "status" | "code">): boolean {
  return t.status === 1 && hasGenerator(t.code);
}

/** The "开发中" badge. */
export function isWipTemplate(t: Pick<TemplateRecord, "status" | "code">): boolean {
  return t.status === 2 || !hasGenerator(t.code);
}

export function TemplateIconTile({
  icon,
  category,
  size,
  className,
}: {
  icon?: string | null;
  category?: string | null;
  size: number;
  className?: string;
}) {
  const Icon = templateIcon(icon);
  const { bg, fg } = categoryColor(category);
  return (
    <span
      className={cn("inline-flex shrink-0 items-center justify-center rounded-lg", className)}
      style={{ width: size, height: size, background: bg, color: fg }}
    >
      <Icon size={Math.round(size * 0.5)} />
    </span>
  );
}

export function WipBadge({ className }: { className?: string }) {
  return (
    <span
      className={cn(
        "inline-flex shrink-0 items-center rounded-full bg-amber-100 px-1.5 py-0.5 text-[10px] font-medium text-amber-700",
        className,
      )}
    >
      开发中
    </span>
  );
}
