import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./craftPanel";
import { patternColoringTopics, patternLabels, patternSlots } from "./patternColoringData";
import {
  type PatternColoringParams,
  patternColoringDefaults,
  choices,
  patternMaxPages,
  normalizePatternParams,
  patternPageCount,
  generatePatternColoringPdf,
  patternColoringPdf,
} from "./patternColoringPdf";

export * from "./patternColoringPdf";

export function PatternColoringParamsPanel({ params, onChange }: ParamsPanelProps<PatternColoringParams>) {
  const p = normalizePatternParams(params);
  const set = (patch: Partial<PatternColoringParams>) => onChange({ ...params, ...patch });
  const max = patternMaxPages(p);
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题</SectionLabel>
        <OptionChips
          columns={3}
          value={p.topic}
          onSelect={(topic) => set({ topic })}
          options={[{ value: "random", label: "随机混合" }, ...patternColoringTopics.map((t) => ({ value: t.key, label: t.label }))]}
        />
      </div>
      <div>
        <SectionLabel>规律</SectionLabel>
        <OptionChips columns={3} value={p.patternType} onSelect={(patternType) => set({ patternType })} options={Object.keys(patternSlots).map((k) => ({ value: k, label: patternLabels[k]! }))} />
      </div>
      <div>
        <SectionLabel>每页行数</SectionLabel>
        <OptionChips columns={3} value={p.rows} onSelect={(rows) => set({ rows })} options={choices.map((n) => ({ value: n, label: `${n} 行` }))} />
      </div>
      <div>
        <SectionLabel>周期数</SectionLabel>
        <OptionChips columns={3} value={p.cycles} onSelect={(cycles) => set({ cycles })} options={choices.map((n) => ({ value: n, label: `${n} 组` }))} />
      </div>
      <CountSlider value={Math.min(p.count, max)} min={1} max={max} showMax caption={{ perPage: p.rows, unit: "行" }} onChange={(count) => set({ count })} />
      <DecorateToggle checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function PatternColoringPreview({ params, page }: PreviewProps<PatternColoringParams>) {
  return <PdfPreview code="pattern-coloring" generatePdf={generatePatternColoringPdf} params={params} page={page} />;
}

export const patternColoringGenerator: Generator<PatternColoringParams> = {
  code: "pattern-coloring",
  title: "找规律涂色",
  defaultParams: patternColoringDefaults,
  ParamsPanel: PatternColoringParamsPanel,
  Preview: PatternColoringPreview,
  getPageCount: patternPageCount,
  generatePdf: patternColoringPdf.generatePdf,
  answerKey: "withAnswer",
};
