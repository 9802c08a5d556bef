import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./pictureRowSkeleton";
import { OwnTopicChips } from "./themedSheet";
import { generateWhoHidItPdf, whoHidItDefaults, whoHidItLimit, whoHidItPageCount, type WhoHidItParams, whoHidItPdf, whoHidItPuzzles, whoHidItTopics } from "./whoHidItPdf";

export * from "./whoHidItPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function WhoHidItParamsPanel({ params, onChange }: ParamsPanelProps<WhoHidItParams>) {
  const set = (patch: Partial<WhoHidItParams>) => onChange({ ...params, ...patch });
  const limit = whoHidItLimit(params.topic);
  return (
    <PanelStack>
      <OwnTopicChips value={params.topic} topics={whoHidItTopics} onSelect={(topic) => set({ topic })} />
      <CountSlider value={Math.min(params.count, limit)} max={limit} showMax caption={{ perPage: whoHidItPuzzles, unit: "题" }} onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function WhoHidItPreview({ params, page }: PreviewProps<WhoHidItParams>) {
  return <PdfPreview code="who-hid-it" generatePdf={generateWhoHidItPdf} params={params} page={page} />;
}

export const whoHidItGenerator: Generator<WhoHidItParams> = {
  code: "who-hid-it",
  title: "谁藏起来了",
  defaultParams: whoHidItDefaults,
  ParamsPanel: WhoHidItParamsPanel,
  Preview: WhoHidItPreview,
  getPageCount: whoHidItPageCount,
  generatePdf: whoHidItPdf.generatePdf,
  answerKey: "withAnswer",
};
