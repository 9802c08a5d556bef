import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NamedPageSlider, NamedTopicChips } from "./craftPanel";
import { findPieceLevels, findPieceTopics } from "./findPieceData";
import {
  type FindPieceParams,
  findPieceDefaults,
  findPieceMaxCount,
  difficulties,
  normalizeFindPieceParams,
  findPiecePageCount,
  generateFindPiecePdf,
  findPiecePdf,
} from "./findPiecePdf";

export * from "./findPiecePdf";

export function FindPieceParamsPanel({ params, onChange }: ParamsPanelProps<FindPieceParams>) {
  const p = normalizeFindPieceParams(params);
  const set = (patch: Partial<FindPieceParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={4}
          value={p.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={difficulties.map((d) => ({ value: d, label: findPieceLevels[d].label, sub: `${findPieceLevels[d].holes} 块` }))}
        />
      </div>
      <NamedTopicChips topics={findPieceTopics} value={p.topic} onSelect={(topic) => set({ topic, count: Math.min(p.count, findPieceMaxCount(topic)) })} />
      <NamedPageSlider topics={findPieceTopics} topic={p.topic} count={p.count} max={findPieceMaxCount(p.topic)} onChange={(count) => set({ count })} />
      <DecorateToggle checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function FindPiecePreview({ params, page }: PreviewProps<FindPieceParams>) {
  return <PdfPreview code="find-piece" generatePdf={generateFindPiecePdf} params={params} page={page} />;
}

export const findPieceGenerator: Generator<FindPieceParams> = {
  code: "find-piece",
  title: "找碎片",
  defaultParams: findPieceDefaults,
  ParamsPanel: FindPieceParamsPanel,
  Preview: FindPiecePreview,
  getPageCount: findPiecePageCount,
  generatePdf: findPiecePdf.generatePdf,
  answerKey: "withSolution",
};
