// The drawer's live preview: its title row (new set, page of pages), the missing-picture notice,
// the generator's own preview with the stamp and pictures it is handed, and the pager.
import { ChevronLeft, ChevronRight, Dices } from "lucide-react";
import { cn } from "../shell/ui";
import type { SheetStamp } from "./drawerActions";
import {
  PreviewPicturesContext,
  PreviewStampContext,
  type Generator,
  type GeneratorParams,
  type PreviewPictures,
} from "./framework";
import { HolesNotice } from "./holes";
import { pagerItems } from "./pager";

function Pager({ page, pageCount, onPage }: { page: number; pageCount: number; onPage: (p: number) => void }) {
  const square = "flex h-6 min-w-6 items-center justify-center rounded px-1 text-[11px]";
  return (
    <nav aria-label="翻页" className="mt-2 flex items-center justify-center gap-1">
      <button
        type="button"
        title="上一页"
        disabled={page <= 1}
        onClick={() => onPage(page - 1)}
        className={cn(square, "text-muted hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-40")}
      >
        <ChevronLeft size={14} />
      </button>
      {pagerItems(page, pageCount).map((item) =>
        item.kind === "gap" ? (
          <span key={item.key} className={cn(square, "text-muted-foreground")}>
            …
          </span>
        ) : (
          <button
            key={item.page}
            type="button"
            aria-current={item.page === page ? "page" : undefined}
            onClick={() => onPage(item.page)}
            className={cn(square, item.page === page ? "bg-primary text-white" : "text-ink hover:bg-line2")}
          >
            {item.page}
          </button>
        ),
      )}
      <button
        type="button"
        title="下一页"
        disabled={page >= pageCount}
        onClick={() => onPage(page + 1)}
        className={cn(square, "text-muted hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-40")}
      >
        <ChevronRight size={14} />
      </button>
    </nav>
  );
}

export interface DrawerPreviewProps {
  Preview: Generator["Preview"];
  params: GeneratorParams;
  page: number;
  pageCount: number;
  onPage: (page: number) => void;
  /** Absent for params without a seed: there is no new set to roll. */
  onRollSeed?: () => void;
  /** How many pictures the preview could not draw. */
  holes: number;
  onRetry: () => void;
  pictures: PreviewPictures;
  stamp: SheetStamp | null;
}

export function DrawerPreview({ Preview, params, page, pageCount, onPage, onRollSeed, holes, onRetry, pictures, stamp }: DrawerPreviewProps) {
  return (
    <section>
      <div className="mb-2 flex items-center justify-between">
        <span className="text-xs font-medium text-muted">实时预览</span>
        <span className="flex items-center gap-2">
          {onRollSeed && (
            <button
              type="button"
              title="换一组新题（重新生成随机种子）"
              onClick={onRollSeed}
              className="inline-flex items-center gap-1 text-[11px] text-muted hover:text-primary"
            >
              <Dices size={12} />
              换一组
            </button>
          )}
          <span className="text-[10px] text-muted-foreground">
            第 {page} / {pageCount} 页
          </span>
        </span>
      </div>
      {holes > 0 && <HolesNotice count={holes} onRetry={onRetry} />}
      <div className="rounded-lg bg-line2 p-4">
        <PreviewPicturesContext.Provider value={pictures}>
          <PreviewStampContext.Provider value={stamp}>
            <Preview params={params} page={page} />
          </PreviewStampContext.Provider>
        </PreviewPicturesContext.Provider>
      </div>
      <Pager page={page} pageCount={pageCount} onPage={onPage} />
    </section>
  );
}
