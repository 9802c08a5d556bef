// The drawer's frame: the panel sliding in from the right over a backdrop, and its header.
import { X } from "lucide-react";
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { useDialogFocus } from "../shell/ui";

// `overlay` sits outside the sliding panel: a transformed parent would trap fixed dialogs inside it.
export function DrawerPanel({
  onClose,
  label,
  children,
  overlay,
}: {
  onClose: () => void;
  label: string;
  children: ReactNode;
  overlay?: ReactNode;
}) {
  const backdrop = useRef<HTMLDivElement | null>(null);
  const panel = useRef<HTMLElement | null>(null);
  useDialogFocus(panel, true, onClose);
  // Animated from the resting state, so a page that never runs the animation still shows the panel.
  useLayoutEffect(() => {
    if (typeof panel.current?.animate !== "function") return;
    panel.current.animate([{ transform: "translateX(100%)" }, { transform: "translateX(0)" }], { duration: 280, easing: "ease-out" });
    backdrop.current?.animate([{ opacity: 0 }, { opacity: 1 }], { duration: 240, easing: "ease-out" });
  }, []);
  return (
    <div className="fixed inset-0 z-40">
      <div ref={backdrop} data-testid="drawer-backdrop" className="absolute inset-0 bg-black/5" onClick={onClose} />
      <aside
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        className="absolute right-0 top-0 flex h-full w-[420px] max-w-full flex-col border-l border-line bg-white shadow-xl outline-none"
      >
        {children}
      </aside>
      {overlay}
    </div>
  );
}

export function DrawerHeader({ title, subtitle, onClose }: { title: string; subtitle: string; onClose: () => void }) {
  return (
    <header className="flex items-center justify-between border-b border-line px-5 py-3">
      <div className="min-w-0">
        <div className="truncate text-sm font-semibold text-ink">{title}</div>
        <div className="text-xs text-muted-foreground">{subtitle}</div>
      </div>
      <button type="button" aria-label="关闭" onClick={onClose} className="rounded p-1 text-muted hover:bg-line2">
        <X size={16} />
      </button>
    </header>
  );
}
