import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  compareMaxChoices,
  compareQuantityDefaults,
  compareQuantityLimit,
  compareQuantityPageCount,
  type CompareQuantityParams,
  compareQuantityPdf,
  compareRowChoices,
  generateCompareQuantityPdf,
} from "./compareQuantityPdf";

export * from "./compareQuantityPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function CompareQuantityParamsPanel({ params, onChange }: ParamsPanelProps<CompareQuantityParams>) {
  const set = (patch: Partial<CompareQuantityParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>玩法</SectionLabel>
        <OptionChips
          columns={2}
          value={params.mode}
          onSelect={(mode) => set({ mode })}
          options={[
            { value: "more" as const, label: "圈出多的" },
            { value: "less" as const, label: "圈出少的" },
          ]}
        />
      </div>
      <NumberChips label="每页行数" value={params.rows} values={compareRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips label="数量上限" value={params.maxCount} values={compareMaxChoices} text={(n) => `1~${n}`} onSelect={(maxCount) => set({ maxCount })} />
      <PageCountSlider
        count={params.count}
        limit={compareQuantityLimit(params.topic, params.rows)}
        perPage={params.rows}
        unit="题"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function CompareQuantityPreview({ params, page }: PreviewProps<CompareQuantityParams>) {
  return <PdfPreview code="compare-quantity" generatePdf={generateCompareQuantityPdf} params={params} page={page} />;
}

export const compareQuantityGenerator: Generator<CompareQuantityParams> = {
  code: "compare-quantity",
  title: "比较多少",
  defaultParams: compareQuantityDefaults,
  ParamsPanel: CompareQuantityParamsPanel,
  Preview: CompareQuantityPreview,
  getPageCount: compareQuantityPageCount,
  generatePdf: compareQuantityPdf.generatePdf,
  answerKey: "withAnswer",
};
