import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "./pictureRowSkeleton";
import {
  generateMatchByQuantityPdf,
  matchByQuantityDefaults,
  matchByQuantityLimit,
  matchByQuantityPageCount,
  type MatchByQuantityParams,
  matchByQuantityPdf,
  matchByQuantityRows,
  maxCountChoices,
  rowChoices,
} from "./matchByQuantityPdf";

export * from "./matchByQuantityPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function MatchByQuantityParamsPanel({ params, onChange }: ParamsPanelProps<MatchByQuantityParams>) {
  const set = (patch: Partial<MatchByQuantityParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <NumberChips label="每页行数" value={params.rows} values={rowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <NumberChips label="数量上限" value={params.maxCount} values={maxCountChoices} text={(n) => `1~${n}`} onSelect={(maxCount) => set({ maxCount })} />
      <PageCountSlider
        count={params.count}
        limit={matchByQuantityLimit(params.topic, matchByQuantityRows(params))}
        perPage={matchByQuantityRows(params)}
        unit="行"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function MatchByQuantityPreview({ params, page }: PreviewProps<MatchByQuantityParams>) {
  return <PdfPreview code="match-by-quantity" generatePdf={generateMatchByQuantityPdf} params={params} page={page} />;
}

export const matchByQuantityGenerator: Generator<MatchByQuantityParams> = {
  code: "match-by-quantity",
  title: "量与量的对应",
  defaultParams: matchByQuantityDefaults,
  ParamsPanel: MatchByQuantityParamsPanel,
  Preview: MatchByQuantityPreview,
  getPageCount: matchByQuantityPageCount,
  generatePdf: matchByQuantityPdf.generatePdf,
  answerKey: "withAnswer",
};
