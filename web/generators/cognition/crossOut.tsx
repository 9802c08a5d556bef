import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  crossOutDefaults,
  crossOutGridLabels,
  crossOutGridSize,
  crossOutKindChoices,
  crossOutLimit,
  crossOutPageCount,
  type CrossOutParams,
  crossOutPdf,
  crossOutTargetChoices,
  generateCrossOutPdf,
} from "./crossOutPdf";

export * from "./crossOutPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function CrossOutParamsPanel({ params, onChange }: ParamsPanelProps<CrossOutParams>) {
  const set = (patch: Partial<CrossOutParams>) => onChange({ ...params, ...patch });
  const limit = crossOutLimit(params.seed, params.topic, params.kinds);
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>网格大小</SectionLabel>
        <OptionChips
          columns={3}
          value={params.grid}
          onSelect={(grid) => set({ grid })}
          options={Object.keys(crossOutGridSize).map((k) => ({ value: k, label: crossOutGridLabels[k]! }))}
        />
      </div>
      <NumberChips label="图案种类" value={params.kinds} values={crossOutKindChoices} text={(n) => `${n} 种`} onSelect={(kinds) => set({ kinds })} />
      <NumberChips label="划消目标" value={params.targetKinds} values={crossOutTargetChoices} columns={2} text={(n) => `划掉 ${n} 种`} onSelect={(targetKinds) => set({ targetKinds })} />
      <PageCountSlider count={Math.min(params.count, limit)} limit={limit} perPage={1} unit="个网格" onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function CrossOutPreview({ params, page }: PreviewProps<CrossOutParams>) {
  return <PdfPreview code="cross-out" generatePdf={generateCrossOutPdf} params={params} page={page} />;
}

export const crossOutGenerator: Generator<CrossOutParams> = {
  code: "cross-out",
  title: "划消乐",
  defaultParams: crossOutDefaults,
  ParamsPanel: CrossOutParamsPanel,
  Preview: CrossOutPreview,
  getPageCount: crossOutPageCount,
  generatePdf: crossOutPdf.generatePdf,
  answerKey: "withAnswer",
};
