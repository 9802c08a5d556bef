import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  eyeCountDefaults,
  eyeCountLimit,
  eyeCountMaxChoices,
  eyeCountPageCount,
  type EyeCountParams,
  eyeCountPdf,
  eyeCountRowChoices,
  generateEyeCountPdf,
} from "./eyeCountPdf";

export * from "./eyeCountPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function EyeCountParamsPanel({ params, onChange }: ParamsPanelProps<EyeCountParams>) {
  const set = (patch: Partial<EyeCountParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={eyeCountRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips label="数量上限" value={params.maxCount} values={eyeCountMaxChoices} text={(n) => `1~${n}`} onSelect={(maxCount) => set({ maxCount })} />
      <PageCountSlider
        count={params.count}
        limit={eyeCountLimit(params.topic, params.rows)}
        perPage={params.rows}
        unit="题"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function EyeCountPreview({ params, page }: PreviewProps<EyeCountParams>) {
  return <PdfPreview code="eye-count" generatePdf={generateEyeCountPdf} params={params} page={page} />;
}

export const eyeCountGenerator: Generator<EyeCountParams> = {
  code: "eye-count",
  title: "眼识数",
  defaultParams: eyeCountDefaults,
  ParamsPanel: EyeCountParamsPanel,
  Preview: EyeCountPreview,
  getPageCount: eyeCountPageCount,
  generatePdf: eyeCountPdf.generatePdf,
  answerKey: "withAnswer",
};
