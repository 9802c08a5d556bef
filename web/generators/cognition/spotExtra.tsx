import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  generateSpotExtraPdf,
  spotExtraDefaults,
  spotExtraLimit,
  spotExtraPageCount,
  type SpotExtraParams,
  spotExtraPdf,
  spotExtraRowChoices,
  spotExtraSetChoices,
} from "./spotExtraPdf";

export * from "./spotExtraPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function SpotExtraParamsPanel({ params, onChange }: ParamsPanelProps<SpotExtraParams>) {
  const set = (patch: Partial<SpotExtraParams>) => onChange({ ...params, ...patch });
  const limit = spotExtraLimit(params.seed, params.topic, params.rows, params.setSize);
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每组数量" value={params.setSize} values={spotExtraSetChoices} text={(n) => `左 ${n} / 右 ${n + 1}`} onSelect={(setSize) => set({ setSize })} />
      <NumberChips label="每页行数" value={params.rows} values={spotExtraRowChoices} columns={2} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <PageCountSlider count={Math.min(params.count, limit)} limit={limit} perPage={params.rows} unit="题" onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function SpotExtraPreview({ params, page }: PreviewProps<SpotExtraParams>) {
  return <PdfPreview code="spot-extra" generatePdf={generateSpotExtraPdf} params={params} page={page} />;
}

export const spotExtraGenerator: Generator<SpotExtraParams> = {
  code: "spot-extra",
  title: "找多的物品",
  defaultParams: spotExtraDefaults,
  ParamsPanel: SpotExtraParamsPanel,
  Preview: SpotExtraPreview,
  getPageCount: spotExtraPageCount,
  generatePdf: spotExtraPdf.generatePdf,
  answerKey: "withAnswer",
};
