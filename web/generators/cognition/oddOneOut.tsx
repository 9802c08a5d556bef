import { useEffect } from "react";
import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { countTopicKeys, countTopicRows } from "../../framework/countTopics";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, PageCountSlider } from "./pictureRowSkeleton";
import {
  generateOddOneOutPdf,
  oddOneOutDefaults,
  oddOneOutGroupChoices,
  oddOneOutLimit,
  oddOneOutPageCount,
  type OddOneOutParams,
  oddOneOutPdf,
  oddOneOutRowChoices,
} from "./oddOneOutPdf";

export * from "./oddOneOutPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function oddOneOutTopicLabel(key: string): string {
  return countTopicRows.find((t) => t.key === key)!.title.replace(/^数一数 · /, "");
}

export function OddOneOutParamsPanel({ params, onChange }: ParamsPanelProps<OddOneOutParams>) {
  const set = (patch: Partial<OddOneOutParams>) => onChange({ ...params, ...patch });
  const limit = oddOneOutLimit(params.topic, params.rows, params.groupSize);
  const shown = Math.min(params.count, limit);
  useEffect(() => {
    if (shown !== params.count) onChange({ ...params, count: shown });
  }, [shown, params, onChange]);
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题（同类）</SectionLabel>
        <OptionChips
          columns={3}
          value={params.topic}
          onSelect={(topic) => set({ topic })}
          options={[{ value: "random", label: "随机混合" }, ...countTopicKeys.map((k) => ({ value: k, label: oddOneOutTopicLabel(k) }))]}
        />
      </div>
      <NumberChips label="每行图案数" value={params.groupSize} values={oddOneOutGroupChoices} columns={2} text={(n) => `${n} 个`} onSelect={(groupSize) => set({ groupSize })} />
      <NumberChips label="每页行数" value={params.rows} values={oddOneOutRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <PageCountSlider count={shown} limit={limit} perPage={params.rows} unit="题" onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function OddOneOutPreview({ params, page }: PreviewProps<OddOneOutParams>) {
  return <PdfPreview code="odd-one-out" generatePdf={generateOddOneOutPdf} params={params} page={page} />;
}

export const oddOneOutGenerator: Generator<OddOneOutParams> = {
  code: "odd-one-out",
  title: "找不同种类",
  defaultParams: oddOneOutDefaults,
  ParamsPanel: OddOneOutParamsPanel,
  Preview: OddOneOutPreview,
  getPageCount: oddOneOutPageCount,
  generatePdf: oddOneOutPdf.generatePdf,
  answerKey: "withAnswer",
};
