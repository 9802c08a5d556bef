import { useEffect, useMemo } from "react";
import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./pictureRowSkeleton";
import { OwnTopicChips } from "./themedSheet";
import {
  buildPeekabooPage,
  generatePeekabooPdf,
  normalizePeekabooParams,
  peekabooDefaults,
  peekabooLimit,
  peekabooPageCount,
  peekabooPairChoices,
  type PeekabooParams,
  peekabooPdf,
  peekabooTopics,
} from "./peekabooPdf";

export * from "./peekabooPdf";

// ---------------------------------------------------------------------------
// 5. Panel, preview, record

/** The caption counts the pairs the pages draw: a pool with fewer animals a child can tell apart fills fewer rows. */
export function peekabooCaption(params: PeekabooParams): { perPage: number; unit: string; total?: number } {
  const p = normalizePeekabooParams(params);
  const pages = Math.max(1, Math.min(p.count, peekabooLimit(p.topic, p.pairs)));
  const rows = Array.from({ length: pages }, (_, i) => buildPeekabooPage(p, i).left.length);
  const total = rows.reduce((a, b) => a + b, 0);
  if (rows.every((r) => r === rows[0])) return { perPage: rows[0]!, unit: "对" };
  return { perPage: p.pairs, unit: "对", total };
}

export function PeekabooParamsPanel({ params, onChange }: ParamsPanelProps<PeekabooParams>) {
  const set = (patch: Partial<PeekabooParams>) => onChange({ ...params, ...patch });
  const limit = peekabooLimit(params.topic, params.pairs);
  const shown = Math.min(params.count, limit);
  useEffect(() => {
    if (params.count !== shown) onChange({ ...params, count: shown });
  }, [params, shown, onChange]);
  const caption = useMemo(() => peekabooCaption({ ...params, count: shown }), [params, shown]);
  return (
    <PanelStack>
      <OwnTopicChips value={params.topic} topics={peekabooTopics} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>每页对数</SectionLabel>
        <OptionChips columns={3} value={params.pairs} onSelect={(pairs) => set({ pairs })} options={peekabooPairChoices.map((n) => ({ value: n, label: String(n) }))} />
      </div>
      <CountSlider value={shown} max={limit} showMax caption={caption} onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function PeekabooPreview({ params, page }: PreviewProps<PeekabooParams>) {
  return <PdfPreview code="peekaboo" generatePdf={generatePeekabooPdf} params={params} page={page} />;
}

export const peekabooGenerator: Generator<PeekabooParams> = {
  code: "peekaboo",
  title: "藏猫猫·猜一猜",
  defaultParams: peekabooDefaults,
  ParamsPanel: PeekabooParamsPanel,
  Preview: PeekabooPreview,
  getPageCount: peekabooPageCount,
  generatePdf: peekabooPdf.generatePdf,
  answerKey: "withAnswer",
};
