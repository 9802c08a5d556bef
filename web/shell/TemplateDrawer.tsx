// The one place where the shell's pages plug into the generator drawer.
import { X } from "lucide-react";
import type { ComponentType } from "react";
import type { TemplateRecord } from "../service/records";

export interface DrawerProps {
  template: TemplateRecord | null;
  open: boolean;
  onClose: () => void;
  initialParams?: Record<string, unknown>;
}

const mods = import.meta.glob<{ GeneratorDrawer?: ComponentType<DrawerProps> }>("../output/GeneratorDrawer.tsx", {
  eager: true,
});
const GeneratorDrawer = Object.values(mods)[0]?.GeneratorDrawer;

/** Until the workbench lands, the drawer's in-development panel stands in for it. */
function WipDrawer({ template, open, onClose }: DrawerProps) {
  if (!open || !template) return null;
  return (
    <div className="fixed inset-0 z-40">
      <div className="absolute inset-0 animate-fade-in bg-black/5" onClick={onClose} />
      <aside
        role="dialog"
        aria-label={template.title}
        className="absolute right-0 top-0 flex h-full w-[420px] flex-col border-l border-line bg-white shadow-xl"
      >
        <header className="flex items-center justify-between border-b border-line px-5 py-3">
          <div>
            <div className="text-sm font-semibold text-ink">{template.title}</div>
            <div className="text-xs text-muted-foreground">开发中</div>
          </div>
          <button type="button" aria-label="关闭" onClick={onClose} className="rounded p-1 text-muted hover:bg-line2">
            <X size={16} />
          </button>
        </header>
        <div className="p-8 text-center text-sm text-muted">该生成器还在路上，敬请期待 ✨</div>
      </aside>
    </div>
  );
}

export const TemplateDrawer: ComponentType<DrawerProps> = GeneratorDrawer ?? WipDrawer;
