import { ChevronDown, ChevronLeft, ChevronRight, Dices, FileText, Image as ImageIcon, KeyRound, Printer, Star, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { newSeed } from "../framework/random";
import { useChildStore } from "../service/children";
import { addFavorite, createHistory, listFavorites, removeFavorite } from "../service/endpoints";
import type { TemplateRecord } from "../service/records";
import { Button, cn, useDialogFocus } from "../shell/ui";
import { drawerToast } from "./drawerToast";
import { hasSeed, localDateString, nextPaint, withAnswerKey, withNewSeed, type DrawerAction } from "./drawerHelpers";
import { getExportFormat, setExportFormat, type ExportFormat } from "./exportFormat";
import {
  buildSheet,
  getGenerator,
  pdfToImages,
  PreviewPicturesContext,
  PreviewStampContext,
  type GenerateOptions,
  type Generator,
  type GeneratorParams,
  type MissingPicture,
  type PreviewPictures,
} from "./framework";
import { HolesDialog, HolesNotice, type HolesChoice } from "./holes";
import { imageBaseName, pdfFileName, printFileName } from "./names";
import { pagerItems } from "./pager";
import { printPdf } from "./print";
import { getPreferredPrinter, readPrinters, type PrinterPickReason } from "./printers";
import { PrinterPicker } from "./PrinterPicker";
import { chooseImageFolder, downloadBlob, downloadImages, isShell, savePdfToChosenPath, writeImagesToFolder } from "./save";

export interface GeneratorDrawerProps {
  template: TemplateRecord | null;
  open: boolean;
  onClose: () => void;
  initialParams?: Record<string, unknown>;
}

type Params = GeneratorParams;
interface ParamsState {
  code: string;
  params: Params;
}
interface PickRequest {
  reason: PrinterPickReason;
  hint?: string;
  resolve?: (name: string | null | undefined) => void;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

// Why a favourite call failed, for its toast: the service's own text, else what went wrong.
function replyFailure(reply: { code: number; msg?: string } | undefined): string {
  if (!reply) return "连不上服务，请检查网络或后端服务";
  return reply.msg || `服务返回错误（code ${reply.code}）`;
}

// Which button started the running action; only that one reads "处理中…".
type BusyButton = "export" | "answer-export" | "print" | "answer-print";

// The preferred printer's trouble, when the printer list says it has one.
type PrinterTrouble = "absent" | "disabled" | null;

function pageCountOf(generator: Generator | null, params: Params | null): number {
  if (!generator || !params) return 1;
  try {
    const n = generator.getPageCount(params);
    return Number.isFinite(n) ? Math.max(1, Math.floor(n)) : 1;
  } catch {
    return 1;
  }
}

function startParams(generator: Generator, initial?: Record<string, unknown>): Params {
  return (initial as Params | undefined) ?? withNewSeed({ ...generator.defaultParams } as Params);
}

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

interface MenuEntry {
  format: ExportFormat;
  label: string;
  hint?: string;
}

function SplitButton(props: {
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

function Switch({ checked, onChange, label }: { checked: boolean; onChange: (v: boolean) => void; label: string }) {
  return (
    <label className="relative inline-block h-5 w-9 shrink-0 cursor-pointer">
      <input
        type="checkbox"
        aria-label={label}
        className="peer sr-only"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span className="absolute inset-0 rounded-full bg-line transition-colors peer-checked:bg-primary" />
      <span className="absolute left-[2px] top-[2px] h-4 w-4 rounded-full bg-white shadow transition-all peer-checked:left-[18px]" />
    </label>
  );
}

export function GeneratorDrawer({ template, open, onClose, initialParams }: GeneratorDrawerProps) {
  const generator = template ? getGenerator(template.code) : null;
  const [state, setState] = useState<ParamsState | null>(() =>
    generator ? { code: generator.code, params: startParams(generator, initialParams) } : null,
  );
  const [page, setPage] = useState(1);
  const [busyButton, setBusyButton] = useState<BusyButton | null>(null);
  // How far a picture export has come, shown on its button.
  const [progress, setProgress] = useState<string | null>(null);
  const busy = busyButton !== null;
  const busyRef = useRef(false);
  const [favorite, setFavorite] = useState(false);
  const [favoriteBusy, setFavoriteBusy] = useState(false);
  const child = useChildStore((s) => s.current);
  const [showPersonalization, setShowPersonalization] = useState(true);
  const [format, setFormat] = useState<ExportFormat>(() => getExportFormat());
  const [printerName, setPrinterName] = useState<string | null>(() => getPreferredPrinter());
  const [printerTrouble, setPrinterTrouble] = useState<PrinterTrouble>(null);
  const [pick, setPick] = useState<PickRequest | null>(null);
  const [previewHoles, setPreviewHoles] = useState(0);
  const [retry, setRetry] = useState(0);
  const [holesAsk, setHolesAsk] = useState<{ count: number; action: DrawerAction; resolve: (c: HolesChoice) => void } | null>(null);
  const onMissing = useCallback((missing: MissingPicture[]) => setPreviewHoles(missing.length), []);
  const previewPictures = useMemo<PreviewPictures>(() => ({ retry, onMissing }), [retry, onMissing]);

  // Another template in the same drawer: start over from its defaults.
  if (generator && state?.code !== generator.code) {
    setState({ code: generator.code, params: state ? withNewSeed({ ...generator.defaultParams } as Params) : startParams(generator, initialParams) });
    setPage(1);
  }
  const params = generator && state?.code === generator.code ? state.params : null;
  const pageCount = pageCountOf(generator, params);
  if (page > pageCount) setPage(pageCount);
  const shownPage = Math.min(page, pageCount);

  const code = template?.code;
  useEffect(() => {
    if (!open || !code) return;
    let current = true;
    setFavorite(false);
    void listFavorites().then((reply) => {
      if (!current || !reply || reply.code !== 0 || !reply.data) return;
      const list = reply.data.list ?? [];
      setFavorite(list.some((e) => e.template_code === code));
    });
    return () => {
      current = false;
    };
  }, [open, code]);

  // The footer warns before printing when the preferred printer is offline, paused or gone.
  const shell = isShell();
  useEffect(() => {
    setPrinterTrouble(null);
    if (!open || !shell || !printerName) return;
    let current = true;
    void readPrinters().then((list) => {
      // A list that could not be read says nothing about the printer.
      if (!current || !list) return;
      const found = list.find((p) => p.name === printerName);
      setPrinterTrouble(!found ? "absent" : found.status === "disabled" ? "disabled" : null);
    });
    return () => {
      current = false;
    };
  }, [open, shell, printerName]);

  if (!open || !template) return null;

  if (!generator || !params) {
    return (
      <DrawerPanel onClose={onClose} label={template.title}>
        <DrawerHeader title={template.title} subtitle="开发中" onClose={onClose} />
        <div className="p-8 text-center text-sm text-muted">该生成器还在路上，敬请期待 ✨</div>
      </DrawerPanel>
    );
  }

  const gen = generator;
  const current = params;
  const inShell = isShell();

  const reportHistory = async () => {
    const reply = await createHistory({
      template_code: template.code,
      template_title: template.title,
      params: JSON.stringify(current),
      page_count: pageCount,
    });
    if (reply && reply.code !== 0) console.warn("[drawer] history_report_failed code=", reply.code, "msg=", reply.msg);
  };

  const openPicker = (reason: PrinterPickReason, hint?: string) =>
    new Promise<string | null | undefined>((resolve) => setPick({ reason, hint, resolve }));

  // A document with holes goes out only when the user says so; "重试" builds it again.
  const build = async (action: DrawerAction, p: Params, options: GenerateOptions): Promise<Uint8Array | null> => {
    for (;;) {
      const { bytes, missingPictures } = await buildSheet(gen.generatePdf, p, options);
      if (missingPictures.length === 0) return bytes;
      console.warn(`[drawer] pictures_missing code=${gen.code} count=${missingPictures.length}`, missingPictures.map((m) => m.key).join(","));
      const choice = await new Promise<HolesChoice>((resolve) => setHolesAsk({ count: missingPictures.length, action, resolve }));
      setHolesAsk(null);
      if (choice === "go") return bytes;
      if (choice === "cancel") return null;
      setRetry((n) => n + 1);
    }
  };

  const run = async (action: DrawerAction, withAnswer: boolean, button: BusyButton) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusyButton(button);
    const c = gen.code;
    const t = Date.now();
    const p = withAnswer ? withAnswerKey(gen, current) : current;
    const options: GenerateOptions = { withAnswer };
    if (child) {
      options.personalization = { name: child.name, date: localDateString() };
      options.showPersonalization = showPersonalization;
    }
    const tags: Record<DrawerAction, [string, string]> = {
      export: ["[drawer] export_pdf_failed", "导出失败："],
      "export-image": ["[drawer] export_images_failed", "导出图片失败："],
      print: ["[drawer] print_failed", "打印失败："],
    };
    try {
      // The busy state is on screen before a build that may hold the main thread for seconds.
      await nextPaint();
      if (action === "export") {
        console.info(`[drawer] export_pdf code=${c} answer=${withAnswer}`);
        const bytes = await build(action, p, options);
        if (!bytes) return;
        const name = pdfFileName(template.title, c, withAnswer, t);
        if (inShell) {
          const saved = await savePdfToChosenPath(bytes, name);
          if (saved === null) return;
          drawerToast(`已保存到 ${saved}`);
        } else {
          downloadBlob(bytes, name);
        }
      } else if (action === "export-image") {
        console.info(`[drawer] export_images code=${c} answer=${withAnswer}`);
        // The folder is asked for before the pages are drawn, so the wait comes after the choice.
        const folder = inShell ? await chooseImageFolder(pageCount) : null;
        if (inShell && !folder) return;
        const bytes = await build(action, p, options);
        if (!bytes) return;
        setProgress(`正在生成 0 / ${pageCount} 张…`);
        const images = await pdfToImages(bytes, {
          scale: 3,
          onProgress: (n, count) => setProgress(`正在生成 ${n} / ${count} 张…`),
        });
        const base = imageBaseName(template.title, c, withAnswer, t);
        if (folder) {
          await writeImagesToFolder(folder, images, base, (n, count) => setProgress(`正在保存 ${n} / ${count} 张…`));
          drawerToast(images.length === 1 ? "已保存 1 张图片" : `已保存 ${images.length} 张图片到所选目录`);
        } else {
          await downloadImages(images, base);
        }
      } else {
        console.info(`[drawer] print code=${c} answer=${withAnswer}`, "isShell=", inShell);
        const bytes = await build(action, p, options);
        if (!bytes) return;
        const ok = await printPdf(bytes, printFileName(c, withAnswer, t), { onNeedsPick: openPicker, printer: printerName });
        if (!ok) {
          console.info(`[drawer] print_cancelled code=${c}`);
          return;
        }
        drawerToast(withAnswer ? "已发送答案版到打印机" : "已发送到打印机");
      }
      if (!withAnswer) await reportHistory();
    } catch (err) {
      console.warn(tags[action][0], err);
      drawerToast(tags[action][1] + errorText(err), "error");
    } finally {
      busyRef.current = false;
      setBusyButton(null);
      setProgress(null);
    }
  };

  const exportAs = (f: ExportFormat, withAnswer: boolean) =>
    void run(f === "image" ? "export-image" : "export", withAnswer, withAnswer ? "answer-export" : "export");
  const pickFormat = (f: ExportFormat, withAnswer: boolean) => {
    setExportFormat(f);
    setFormat(f);
    exportAs(f, withAnswer);
  };

  const toggleFavorite = async () => {
    if (favoriteBusy) return;
    setFavoriteBusy(true);
    console.info(`[drawer] favorite_toggle code=${gen.code} current=${favorite}`);
    try {
      if (favorite) {
        const reply = await removeFavorite(gen.code);
        if (reply?.code === 0) {
          setFavorite(false);
          drawerToast("已取消收藏");
        } else {
          drawerToast(`取消收藏失败：${replyFailure(reply)}`, "error");
        }
      } else {
        const reply = await addFavorite({ template_code: gen.code, params: JSON.stringify(current) });
        if (reply?.code === 0) {
          setFavorite(true);
          drawerToast("已收藏 ⭐");
        } else {
          drawerToast(`收藏失败：${replyFailure(reply)}`, "error");
        }
      }
    } catch (err) {
      console.warn("[drawer] favorite_toggle_failed", err);
      drawerToast("收藏操作失败", "error");
    } finally {
      setFavoriteBusy(false);
    }
  };

  const rollSeed = () => {
    const seed = newSeed();
    setState({ code: gen.code, params: { ...current, seed } });
    console.info(`[drawer] roll_seed code=${gen.code} seed=${seed}`);
    setPage(1);
  };

  const closePicker = () => {
    pick?.resolve?.(undefined);
    setPick(null);
  };
  const picked = (name: string | null) => {
    setPrinterName(name);
    pick?.resolve?.(name);
    setPick(null);
  };

  const { ParamsPanel, Preview } = gen;
  // The preview carries the same stamp as the document it shows.
  const previewStamp = child ? { personalization: { name: child.name, date: localDateString() }, showPersonalization } : null;
  const locked = busy || favoriteBusy;

  return (
    <DrawerPanel
      onClose={onClose}
      label={template.title}
      overlay={
        <>
          <PrinterPicker
            open={pick !== null}
            reason={pick?.reason ?? "default"}
            preferredHint={pick?.hint}
            onPicked={picked}
            onClose={closePicker}
          />
          {holesAsk && <HolesDialog count={holesAsk.count} action={holesAsk.action} onChoice={holesAsk.resolve} />}
        </>
      }
    >
      <DrawerHeader title={template.title} subtitle="参数化生成 · 无限题库" onClose={onClose} />
      <div className="flex flex-1 flex-col gap-5 overflow-y-auto px-5 py-4">
        {child && (
          <div className="flex items-center justify-between gap-3 rounded-lg bg-[#EFF6FF] px-3 py-2.5">
            <div className="min-w-0">
              <div className="truncate text-xs font-medium text-ink">印上「{child.name}」专属标识</div>
              <div className="text-[10px] text-muted-foreground">右上角小字</div>
            </div>
            <Switch label="印上专属标识" checked={showPersonalization} onChange={setShowPersonalization} />
          </div>
        )}
        <ParamsPanel params={current} onChange={(next) => setState({ code: gen.code, params: next })} />
        <section>
          <div className="mb-2 flex items-center justify-between">
            <span className="text-xs font-medium text-muted">实时预览</span>
            <span className="flex items-center gap-2">
              {hasSeed(current) && (
                <button
                  type="button"
                  title="换一组新题（重新生成随机种子）"
                  onClick={rollSeed}
                  className="inline-flex items-center gap-1 text-[11px] text-muted hover:text-primary"
                >
                  <Dices size={12} />
                  换一组
                </button>
              )}
              <span className="text-[10px] text-muted-foreground">
                第 {shownPage} / {pageCount} 页
              </span>
            </span>
          </div>
          {previewHoles > 0 && <HolesNotice count={previewHoles} onRetry={() => setRetry((n) => n + 1)} />}
          <div className="rounded-lg bg-line2 p-4">
            <PreviewPicturesContext.Provider value={previewPictures}>
              <PreviewStampContext.Provider value={previewStamp}>
                <Preview params={current} page={shownPage} />
              </PreviewStampContext.Provider>
            </PreviewPicturesContext.Provider>
          </div>
          <Pager page={shownPage} pageCount={pageCount} onPage={setPage} />
        </section>
      </div>
      <footer className="border-t border-line bg-[#FAFAFA]">
        {inShell && (
          <div className="flex items-center justify-between gap-2 px-5 pt-2 text-[11px] text-muted">
            <span className="flex min-w-0 items-center gap-1">
              <Printer size={12} />
              打印机：
              <span className="max-w-[180px] truncate text-ink">{printerName ?? "系统默认"}</span>
              {printerTrouble && (
                <span role="status" className="shrink-0 text-[#D97706]">
                  {printerTrouble === "disabled" ? "（离线 / 暂停）" : "（未找到）"}
                </span>
              )}
            </span>
            <button type="button" title="选择打印机" onClick={() => setPick({ reason: "default" })} className="text-primary hover:underline">
              切换
            </button>
          </div>
        )}
        <div className="flex items-center gap-2 px-5 py-3">
          <button
            type="button"
            title={favorite ? "取消收藏" : "收藏"}
            aria-pressed={favorite}
            disabled={locked}
            onClick={() => void toggleFavorite()}
            className="inline-flex h-10 w-10 shrink-0 items-center justify-center rounded-md border border-line bg-white hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60"
          >
            <Star size={18} className={favorite ? "fill-[#F59E0B] text-[#F59E0B]" : "text-muted-foreground"} />
          </button>
          <SplitButton
            height="h-10"
            className="min-w-0 flex-1"
            main={
              format === "image" ? (
                <>
                  <ImageIcon size={16} />
                  {" 导出图片"}
                </>
              ) : (
                <>
                  <FileText size={16} />
                  {" 导出 PDF"}
                </>
              )
            }
            arrowLabel="切换导出格式"
            entries={[
              { format: "pdf", label: "导出 PDF", hint: "1 个文件" },
              { format: "image", label: "导出图片", hint: "每页一张" },
            ]}
            disabled={locked}
            loading={busyButton === "export"}
            loadingText={progress}
            onMain={() => exportAs(format, false)}
            onPick={(f) => pickFormat(f, false)}
          />
          <Button
            loading={busyButton === "print"}
            disabled={busy}
            onClick={() => void run("print", false, "print")}
            className="h-10 shrink-0"
          >
            <Printer size={16} />
            {" 立即打印"}
          </Button>
        </div>
        {gen.answerKey && (
          <div className="flex items-center gap-2 px-5 pb-3">
            <span className="inline-flex shrink-0 items-center gap-1 text-[10px] text-muted-foreground">
              <KeyRound size={12} />
              答案版
            </span>
            <SplitButton
              height="h-8"
              className="min-w-0 flex-1"
              main={format === "image" ? "答案图片" : "答案 PDF"}
              mainTitle={format === "image" ? "下载答案版图片（不写入历史）" : "下载答案版 PDF（不写入历史）"}
              arrowLabel="切换答案版导出格式"
              entries={[
                { format: "pdf", label: "答案 PDF" },
                { format: "image", label: "答案图片" },
              ]}
              disabled={busy}
              loading={busyButton === "answer-export"}
              loadingText={progress}
              onMain={() => exportAs(format, true)}
              onPick={(f) => pickFormat(f, true)}
            />
            <button
              type="button"
              title="打印带答案的版本（不写入历史）"
              disabled={busy}
              onClick={() => void run("print", true, "answer-print")}
              className="inline-flex h-8 shrink-0 items-center gap-1 rounded-md border border-line bg-white px-3 text-xs font-medium text-ink hover:bg-line2 disabled:cursor-not-allowed disabled:opacity-60"
            >
              {busyButton === "answer-print" ? (
                <span className="animate-pulse">处理中…</span>
              ) : (
                <>
                  <Printer size={14} />
                  打印答案
                </>
              )}
            </button>
          </div>
        )}
      </footer>
    </DrawerPanel>
  );
}

export default GeneratorDrawer;
