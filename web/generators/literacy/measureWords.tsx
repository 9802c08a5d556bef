import type { ParamsPanelProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChipGrid, WideChip, CardCountSlider } from "./cardPanel";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type MeasureWordsParams,
  measureWordsDefaults,
  measureWordGroups,
  measureWordsLayouts,
  measureWordRows,
  normalizeMeasureWordsParams,
  measureWordsPageCount,
  measureWordsPdf,
} from "./measureWordsPdf";

export * from "./measureWordsPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function MeasureWordsParamsPanel({ params: raw, onChange }: ParamsPanelProps<MeasureWordsParams>) {
  const params = normalizeMeasureWordsParams(raw);
  const set = (patch: Partial<MeasureWordsParams>) => onChange({ ...raw, ...patch });
  const available = (group: string) => Math.max(1, measureWordRows(group).length);
  const A = available(params.group);
  const G = measureWordGroups.length;
  const pages = measureWordsPageCount(params);
  const chooseGroup = (group: string) => set({ group, count: Math.min(params.count, available(group)) });
  return (
    <PanelStack>
      <div>
        <SectionLabel>量词族</SectionLabel>
        <WideChip chosen={params.group === "all"} onSelect={() => chooseGroup("all")}>
          🎲 全部 {G} 族混合
        </WideChip>
        <ChipGrid columns={7} value={params.group} onSelect={chooseGroup} options={measureWordGroups.map((g) => ({ value: g, label: g }))} />
      </div>
      <div>
        <SectionLabel>排版</SectionLabel>
        <OptionChips columns={3} value={params.perPage} onSelect={(perPage) => set({ perPage })} options={measureWordsLayouts.map((l) => ({ value: l.value as number, label: l.label, sub: l.hint }))} />
      </div>
      <CardCountSlider pages={pages} perPage={params.perPage} count={params.count} available={A} onCount={(count) => set({ count })}>
        {params.group === "all" ? `${G} 个量词族共 ${A} 词，最多生成 ${A} 卡不重复` : `量词族「${params.group}」共 ${A} 词`}
      </CardCountSlider>
      <CreamPaperSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const measureWordsGenerator = sheetGenerator<MeasureWordsParams>({
  code: "measure-words",
  title: "量词练习卡",
  defaultParams: measureWordsDefaults,
  ParamsPanel: MeasureWordsParamsPanel,
  getPageCount: measureWordsPageCount,
  generatePdf: measureWordsPdf.generatePdf,
  answerKey: "withAnswer",
});
