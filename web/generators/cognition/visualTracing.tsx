import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  generateVisualTracingPdf,
  visualTracingDefaults,
  visualTracingItemChoices,
  visualTracingLayoutLabels,
  visualTracingLimit,
  visualTracingPageCount,
  type VisualTracingParams,
  visualTracingPdf,
} from "./visualTracingPdf";

export * from "./visualTracingPdf";

// ---------------------------------------------------------------------------
// 5. Panel, preview, record

export function VisualTracingParamsPanel({ params, onChange }: ParamsPanelProps<VisualTracingParams>) {
  const set = (patch: Partial<VisualTracingParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>布局</SectionLabel>
        <OptionChips
          columns={2}
          value={params.layout}
          onSelect={(layout) => set({ layout })}
          options={(["linear", "circular"] as const).map((v) => ({ value: v, label: visualTracingLayoutLabels[v] }))}
        />
      </div>
      <NumberChips label="每页对数" value={params.itemCount} values={visualTracingItemChoices} text={(n) => `${n} 对`} onSelect={(itemCount) => set({ itemCount })} />
      <PageCountSlider
        count={params.count}
        limit={visualTracingLimit(params.topic, params.itemCount)}
        perPage={params.itemCount}
        unit="对"
        pages={visualTracingPageCount(params)}
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function VisualTracingPreview({ params, page }: PreviewProps<VisualTracingParams>) {
  return <PdfPreview code="visual-tracing" generatePdf={generateVisualTracingPdf} params={params} page={page} />;
}

export const visualTracingGenerator: Generator<VisualTracingParams> = {
  code: "visual-tracing",
  title: "视觉追踪",
  defaultParams: visualTracingDefaults,
  ParamsPanel: VisualTracingParamsPanel,
  Preview: VisualTracingPreview,
  getPageCount: visualTracingPageCount,
  generatePdf: visualTracingPdf.generatePdf,
  answerKey: "withAnswer",
};
