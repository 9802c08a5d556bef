import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  dotMaxChoices,
  dotQuantityMatchDefaults,
  dotQuantityMatchLimit,
  dotQuantityMatchPageCount,
  type DotQuantityMatchParams,
  dotQuantityMatchPdf,
  dotRowChoices,
  generateDotQuantityMatchPdf,
} from "./dotQuantityMatchPdf";

export * from "./dotQuantityMatchPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function DotQuantityMatchParamsPanel({ params, onChange }: ParamsPanelProps<DotQuantityMatchParams>) {
  const set = (patch: Partial<DotQuantityMatchParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={dotRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips
        label="数量上限"
        value={params.maxCount}
        values={dotMaxChoices}
        text={(n) => `1~${n}`}
        columns={2}
        onSelect={(maxCount) => set({ maxCount })}
      />
      <PageCountSlider
        count={params.count}
        limit={dotQuantityMatchLimit(params.topic, params.rows)}
        perPage={params.rows}
        unit="行"
        pages={dotQuantityMatchPageCount(params)}
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function DotQuantityMatchPreview({ params, page }: PreviewProps<DotQuantityMatchParams>) {
  return <PdfPreview code="dot-quantity-match" generatePdf={generateDotQuantityMatchPdf} params={params} page={page} />;
}

export const dotQuantityMatchGenerator: Generator<DotQuantityMatchParams> = {
  code: "dot-quantity-match",
  title: "点数对应",
  defaultParams: dotQuantityMatchDefaults,
  ParamsPanel: DotQuantityMatchParamsPanel,
  Preview: DotQuantityMatchPreview,
  getPageCount: dotQuantityMatchPageCount,
  generatePdf: dotQuantityMatchPdf.generatePdf,
  answerKey: "withAnswer",
};
