import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  generateNumberGridPdf,
  iconCountChoices,
  numberGridDefaults,
  numberGridLimit,
  numberGridPageCount,
  type NumberGridParams,
  numberGridPdf,
  numberRangeLabels,
  numberStartChoices,
} from "./numberGridPdf";

export * from "./numberGridPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function NumberGridParamsPanel({ params, onChange }: ParamsPanelProps<NumberGridParams>) {
  const set = (patch: Partial<NumberGridParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips
        label="数字范围"
        value={params.numberStart}
        values={numberStartChoices}
        text={(n) => numberRangeLabels[numberStartChoices.indexOf(n as (typeof numberStartChoices)[number])]!}
        columns={2}
        onSelect={(numberStart) => set({ numberStart })}
      />
      <NumberChips label="图标数量" value={params.iconCount} values={iconCountChoices} text={(n) => `${n} 个`} onSelect={(iconCount) => set({ iconCount })} />
      <PageCountSlider
        count={params.count}
        limit={numberGridLimit(params.topic, params.iconCount)}
        perPage={1}
        unit="个网格"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function NumberGridPreview({ params, page }: PreviewProps<NumberGridParams>) {
  return <PdfPreview code="number-grid" generatePdf={generateNumberGridPdf} params={params} page={page} />;
}

export const numberGridGenerator: Generator<NumberGridParams> = {
  code: "number-grid",
  title: "数字填空格",
  defaultParams: numberGridDefaults,
  ParamsPanel: NumberGridParamsPanel,
  Preview: NumberGridPreview,
  getPageCount: numberGridPageCount,
  generatePdf: numberGridPdf.generatePdf,
  answerKey: "withAnswer",
};
