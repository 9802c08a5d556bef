import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./pictureRowSkeleton";
import { OwnTopicChips } from "./themedSheet";
import {
  generateMatchingPdf,
  matchingDefaults,
  matchingLimit,
  matchingModeLabels,
  matchingPageCount,
  matchingPairChoices,
  type MatchingParams,
  matchingPdf,
  matchingTopics,
  shadowsWork,
} from "./matchingPdf";

export * from "./matchingPdf";

// ---------------------------------------------------------------------------
// 5. Panel, preview, record

export function MatchingParamsPanel({ params, onChange }: ParamsPanelProps<MatchingParams>) {
  const set = (patch: Partial<MatchingParams>) => onChange({ ...params, ...patch });
  const limit = matchingLimit(params.topic, params.pairs);
  return (
    <PanelStack>
      <OwnTopicChips value={params.topic} topics={matchingTopics} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>玩法</SectionLabel>
        <OptionChips
          columns={2}
          value={params.mode}
          onSelect={(mode) => set({ mode })}
          options={(["same", "shadow"] as const).map((m) => ({ value: m, label: matchingModeLabels[m] }))}
        />
        {params.mode === "shadow" && params.topic !== "random" && !shadowsWork(params.topic) && (
          <p className="mt-2 text-xs text-slate-500">这个主题的图案影子太像，分不出来，按彩色相同出题</p>
        )}
      </div>
      <div>
        <SectionLabel>每页对数</SectionLabel>
        <OptionChips columns={5} value={params.pairs} onSelect={(pairs) => set({ pairs })} options={matchingPairChoices.map((n) => ({ value: n, label: String(n) }))} />
      </div>
      <CountSlider value={Math.min(params.count, limit)} max={limit} showMax caption={{ perPage: params.pairs, unit: "对" }} onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function MatchingPreview({ params, page }: PreviewProps<MatchingParams>) {
  return <PdfPreview code="matching" generatePdf={generateMatchingPdf} params={params} page={page} />;
}

export const matchingGenerator: Generator<MatchingParams> = {
  code: "matching",
  title: "连一连·找相同",
  defaultParams: matchingDefaults,
  ParamsPanel: MatchingParamsPanel,
  Preview: MatchingPreview,
  getPageCount: matchingPageCount,
  generatePdf: matchingPdf.generatePdf,
  answerKey: "withAnswer",
};
