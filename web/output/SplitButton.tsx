// A button with a menu of export formats beside it: the main part runs, the arrow picks another format.
import { ChevronDown } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { cn } from "../shell/ui";
import type { ExportFormat } from "./exportFormat";

// Closes on any click outside the element that holds the menu.
function useOutsideClose(open: boolean, close: () => void) {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close();
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open, close]);
  return ref;
}

export interface MenuEntry {
  format: ExportFormat;
  label: string;
  hint?: string;
}

export function SplitButton(props: {
  height: "h-10" | "h-8";
  main: ReactNode;
  mainTitle?: string;
  arrowLabel: string;
  entries: MenuEntry[];
  disabled: boolean;
  loading?: boolean;
  /** What the busy main part says instead of "处理中…" (the progress of a long export). */
  loadingText?: string | null;
  onMain: () => void;
  onPick: (format: ExportFormat) => void;
  className?: string;
}) {
  const [menuOpen, setMenuOpen] = useState(false);
  const close = useCallback(() => setMenuOpen(false), []);
  const ref = useOutsideClose(menuOpen, close);
  const text = props.height === "h-10" ? "text-sm" : "text-xs";
  return (
    <div ref={ref} className={cn("relative flex", props.className)}>
      <button
        type="button"
        title={props.mainTitle}
        disabled={props.disabled}
        onClick={props.onMain}
        className={cn(
          props.height,
          text,
          "inline-flex flex-1 items-center justify-center gap-1 rounded-l-md border border-line bg-white px-3 font-medium text-ink hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60",
        )}
      >
        {props.loading ? <span className="animate-pulse">{props.loadingText || "处理中…"}</span> : props.main}
      </button>
      <button
        type="button"
        aria-label={props.arrowLabel}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        disabled={props.disabled}
        onClick={() => setMenuOpen((v) => !v)}
        className={cn(
          props.height,
          "inline-flex w-7 items-center justify-center rounded-r-md border border-l-0 border-line bg-white text-muted hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60",
        )}
      >
        <ChevronDown size={14} />
      </button>
      {menuOpen && (
        <div
          role="menu"
          className="absolute bottom-full left-0 z-10 mb-1 w-full min-w-40 overflow-hidden rounded-md border border-line bg-white py-1 shadow-lg"
        >
          {props.entries.map((entry) => (
            <button
              key={entry.format}
              type="button"
              role="menuitem"
              onClick={() => {
                setMenuOpen(false);
                props.onPick(entry.format);
              }}
              className="flex w-full items-center justify-between gap-3 px-3 py-2 text-left text-xs text-ink hover:bg-line2"
            >
              <span className="font-medium">{entry.label}</span>
              {entry.hint && <span className="text-[10px] text-muted-foreground">{entry.hint}</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
