import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, NumberChips, TopicChips } from "./pictureRowSkeleton";
import {
  generateGridMergePdf,
  gridMergeColorLabels,
  gridMergeColors,
  gridMergeDefaults,
  gridMergeLimit,
  gridMergePageCount,
  type GridMergeParams,
  gridMergePdf,
  gridMergeRowChoices,
} from "./gridMergePdf";

export * from "./gridMergePdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function GridMergeParamsPanel({ params, onChange }: ParamsPanelProps<GridMergeParams>) {
  const set = (patch: Partial<GridMergeParams>) => onChange({ ...params, ...patch });
  const limit = gridMergeLimit(params.rows);
  const shown = Math.min(Math.max(1, params.count), limit);
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>填色</SectionLabel>
        <OptionChips
          columns={5}
          value={params.color}
          onSelect={(c) => set({ color: c })}
          options={Object.keys(gridMergeColors).map((k) => ({ value: k, label: gridMergeColorLabels[k]! }))}
        />
      </div>
      <NumberChips label="每页行数" value={params.rows} values={gridMergeRowChoices} text={(n) => `${n} 行`} onSelect={(rows) => set({ rows })} />
      <div>
        <div className="mb-1 flex items-center justify-between">
          <span className="text-xs font-medium text-[#6B7280]">页数 / 最多{limit}页</span>
          <span className="text-xs font-semibold text-[#3B82F6]">{params.count} 页</span>
        </div>
        <input
          type="range"
          className="w-full accent-[#3B82F6]"
          min={1}
          max={limit}
          value={shown}
          onChange={(e) => set({ count: Number(e.target.value) })}
        />
        <div className="mt-1.5">
          <PageCountCaption pages={params.count} perPage={params.rows} unit="题" />
        </div>
      </div>
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function GridMergePreview({ params, page }: PreviewProps<GridMergeParams>) {
  return <PdfPreview code="grid-merge" generatePdf={generateGridMergePdf} params={params} page={page} />;
}

export const gridMergeGenerator: Generator<GridMergeParams> = {
  code: "grid-merge",
  title: "方格推理",
  defaultParams: gridMergeDefaults,
  ParamsPanel: GridMergeParamsPanel,
  Preview: GridMergePreview,
  getPageCount: gridMergePageCount,
  generatePdf: gridMergePdf.generatePdf,
  answerKey: "withAnswer",
};
