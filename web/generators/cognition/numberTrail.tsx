import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./pictureRowSkeleton";
import { OwnTopicChips } from "./themedSheet";
import {
  generateNumberTrailPdf,
  numberTrailDefaults,
  numberTrailPageCount,
  type NumberTrailParams,
  numberTrailPdf,
  numberTrailTopics,
  trailBoardChoices,
  trailLengthChoices,
  numberTrailMaxPages,
} from "./numberTrailPdf";

export * from "./numberTrailPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function NumberTrailParamsPanel({ params, onChange }: ParamsPanelProps<NumberTrailParams>) {
  const set = (patch: Partial<NumberTrailParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <OwnTopicChips value={params.topic} topics={numberTrailTopics} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>数字范围</SectionLabel>
        <OptionChips columns={4} value={params.trailLength} onSelect={(trailLength) => set({ trailLength })} options={trailLengthChoices.map((n) => ({ value: n, label: `1 → ${n}` }))} />
      </div>
      <div>
        <SectionLabel>每页题数</SectionLabel>
        <OptionChips columns={3} value={params.boards} onSelect={(boards) => set({ boards })} options={trailBoardChoices.map((n) => ({ value: n, label: `${n} 题` }))} />
      </div>
      <CountSlider value={params.count} max={numberTrailMaxPages} caption={{ perPage: params.boards, unit: "题" }} onChange={(count) => set({ count })} />
      <ToggleSwitch title="第一题画示范" hint="用虚线提示孩子如何按数字连线" checked={params.showFirstAsExample} onChange={(showFirstAsExample) => set({ showFirstAsExample })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function NumberTrailPreview({ params, page }: PreviewProps<NumberTrailParams>) {
  return <PdfPreview code="number-trail" generatePdf={generateNumberTrailPdf} params={params} page={page} />;
}

export const numberTrailGenerator: Generator<NumberTrailParams> = {
  code: "number-trail",
  title: "按顺序连一连",
  defaultParams: numberTrailDefaults,
  ParamsPanel: NumberTrailParamsPanel,
  Preview: NumberTrailPreview,
  getPageCount: numberTrailPageCount,
  generatePdf: numberTrailPdf.generatePdf,
  answerKey: "withAnswer",
};
