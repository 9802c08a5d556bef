// The drawer a sheet opens in: params, live preview, export and print. Each job has its own hook
// or part; this file holds the state they share and wires them together.
import { useState } from "react";
import { useChildStore } from "../service/children";
import type { TemplateRecord } from "../service/records";
import { runDrawerAction, stampOf } from "./drawerActions";
import { DrawerFooter } from "./DrawerFooter";
import { hasSeed, type DrawerAction } from "./drawerHelpers";
import { DrawerHeader, DrawerPanel } from "./DrawerPanel";
import { DrawerPreview } from "./DrawerPreview";
import { getExportFormat, setExportFormat, type ExportFormat } from "./exportFormat";
import { getGenerator } from "./framework";
import { HolesDialog } from "./holes";
import { PrinterPicker } from "./PrinterPicker";
import { StampSwitch } from "./StampSwitch";
import { useBusyAction, type BusyButton } from "./useBusyAction";
import { useDrawerParams } from "./useDrawerParams";
import { useFavorite } from "./useFavorite";
import { useMissingPictures, type HolesQuestion } from "./useMissingPictures";
import { usePrinterChoice, type PrinterChoice } from "./usePrinterChoice";

export interface GeneratorDrawerProps {
  template: TemplateRecord | null;
  open: boolean;
  onClose: () => void;
  initialParams?: Record<string, unknown>;
}

// Called, not mounted: the same panel stays in place when a sheet of this code arrives.
function comingSoon(title: string, onClose: () => void) {
  return (
    <DrawerPanel onClose={onClose} label={title}>
      <DrawerHeader title={title} subtitle="开发中" onClose={onClose} />
      <div className="p-8 text-center text-sm text-muted">该生成器还在路上，敬请期待 ✨</div>
    </DrawerPanel>
  );
}

// The printer picker and the missing-picture question, over the panel.
function DrawerDialogs({ printer, question }: { printer: PrinterChoice; question: HolesQuestion | null }) {
  return (
    <>
      <PrinterPicker
        open={printer.pick !== null}
        reason={printer.pick?.reason ?? "default"}
        preferredHint={printer.pick?.hint}
        onPicked={printer.picked}
        onClose={printer.close}
      />
      {question && <HolesDialog count={question.count} action={question.action} onChoice={question.resolve} />}
    </>
  );
}

// The state lives here, above the early returns, so a drawer closed and opened again keeps it.
export function GeneratorDrawer({ template, open, onClose, initialParams }: GeneratorDrawerProps) {
  const generator = template ? getGenerator(template.code) : null;
  const sheet = useDrawerParams(generator, initialParams);
  const { params, pageCount } = sheet;
  const busy = useBusyAction();
  const favorite = useFavorite(open, template?.code);
  const child = useChildStore((s) => s.current);
  const [showPersonalization, setShowPersonalization] = useState(true);
  const [format, setFormat] = useState<ExportFormat>(() => getExportFormat());
  const printer = usePrinterChoice(open);
  const pictures = useMissingPictures();

  if (!open || !template) return null;
  if (!generator || !params) return comingSoon(template.title, onClose);

  const run = (action: DrawerAction, withAnswer: boolean, button: BusyButton) =>
    void busy.start(button, (setProgress) =>
      runDrawerAction({
        action,
        withAnswer,
        template,
        generator,
        params,
        pageCount,
        child,
        showPersonalization,
        print: { onNeedsPick: printer.openPicker, printer: printer.name },
        askHoles: pictures.ask,
        retryPreview: pictures.retryPreview,
        setProgress,
      }),
    );
  const rememberFormat = (f: ExportFormat) => {
    setExportFormat(f);
    setFormat(f);
  };

  return (
    <DrawerPanel
      onClose={onClose}
      label={template.title}
      overlay={<DrawerDialogs printer={printer} question={pictures.question} />}
    >
      <DrawerHeader title={template.title} subtitle="参数化生成 · 无限题库" onClose={onClose} />
      <div className="flex flex-1 flex-col gap-5 overflow-y-auto px-5 py-4">
        {child && <StampSwitch name={child.name} checked={showPersonalization} onChange={setShowPersonalization} />}
        <generator.ParamsPanel params={params} onChange={sheet.setParams} />
        <DrawerPreview
          Preview={generator.Preview}
          params={params}
          page={sheet.page}
          pageCount={pageCount}
          onPage={sheet.setPage}
          onRollSeed={hasSeed(params) ? sheet.rollSeed : undefined}
          holes={pictures.previewHoles}
          onRetry={pictures.retryPreview}
          pictures={pictures.pictures}
          // The preview carries the same stamp as the document it shows.
          stamp={stampOf(child, showPersonalization)}
        />
      </div>
      <DrawerFooter
        printer={printer.shell ? { name: printer.name, trouble: printer.trouble, onChoose: printer.choose } : null}
        favorite={favorite.favorite}
        onFavorite={() => void favorite.toggle(generator.code, params)}
        locked={busy.busy || favorite.busy}
        hasAnswer={Boolean(generator.answerKey)}
        format={format}
        busyButton={busy.busyButton}
        progress={busy.progress}
        onRun={run}
        onFormat={rememberFormat}
      />
    </DrawerPanel>
  );
}

export default GeneratorDrawer;
