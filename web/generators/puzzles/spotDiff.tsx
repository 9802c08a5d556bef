import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type SpotDiffParams,
  spotDiffDefaults,
  spotDiffLevels,
  spotDiffDifficulties,
  spotDiffCountRange,
  normalizeSpotDiffParams,
  spotDiffPageCount,
  spotDiffPdf,
} from "./spotDiffPdf";

export * from "./spotDiffPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function SpotDiffParamsPanel({ params, onChange }: ParamsPanelProps<SpotDiffParams>) {
  const set = (patch: Partial<SpotDiffParams>) => onChange({ ...params, ...patch });
  const p = normalizeSpotDiffParams(params);
  return (
    <PanelStack>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={5}
          value={p.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={spotDiffDifficulties.map((d) => ({ value: d, label: spotDiffLevels[d].label, sub: `${spotDiffLevels[d].diffs} 处` }))}
        />
      </div>
      <div>
        <CountSlider value={p.count} min={spotDiffCountRange[0]} max={spotDiffCountRange[1]} onChange={(count) => set({ count })} />
        <div className="mt-1.5 text-xs text-[#6B7280]">每页一个独立场景（10 种主题随机抽），父母可点底部「答案版」按钮看红圈标注</div>
      </div>
      <CreamPaperSwitch checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const spotDiffGenerator = sheetGenerator<SpotDiffParams>({
  code: "spot-diff",
  title: "找不同",
  defaultParams: spotDiffDefaults,
  ParamsPanel: SpotDiffParamsPanel,
  getPageCount: spotDiffPageCount,
  generatePdf: spotDiffPdf.generatePdf,
  answerKey: "withAnswer",
});
