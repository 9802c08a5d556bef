import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField } from "../../framework/sheetPanel";
import { dottedToday } from "./arithmetic";
import { gradeNames } from "./gradeOral";
import { DecorateSwitch } from "../../framework/panelSections";
import {
  type GradeWorksheetParams,
  gradeWorksheetDefaults,
  worksheetTiers,
  semesterNames,
  worksheetSetsRange,
  worksheetChildNameMax,
  tiers,
  semesters,
  grades,
  normalizeGradeWorksheetParams,
  worksheetPageCount,
  worksheetMixLine,
  gradeWorksheetPdf,
} from "./gradeWorksheetPdf";

export * from "./gradeWorksheetPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function GradeWorksheetParamsPanel({ params, onChange }: ParamsPanelProps<GradeWorksheetParams>) {
  const set = (patch: Partial<GradeWorksheetParams>) => onChange({ ...params, ...patch });
  const shown = normalizeGradeWorksheetParams(params);
  const pages = worksheetPageCount(params);
  return (
    <PanelStack>
      <ChildNameField
        value={params.childName}
        max={worksheetChildNameMax}
        onChange={(childName) => set({ childName })}
        hint={`填了会显示在标题：「${params.childName || "小荷"} 的数学练习卷 · ${dottedToday()}」`}
      />
      <div>
        <SectionLabel>年级</SectionLabel>
        <OptionChips columns={3} value={shown.grade} onSelect={(grade) => set({ grade })} options={grades.map((g) => ({ value: g, label: gradeNames[g] }))} />
      </div>
      <div>
        <SectionLabel>学期</SectionLabel>
        <OptionChips columns={3} value={shown.semester} onSelect={(semester) => set({ semester })} options={semesters.map((s) => ({ value: s, label: semesterNames[s] }))} />
        <div className="mt-2 text-xs text-[#6B7280]">同年级上下学期内容差别大，按教学进度选；「全年」覆盖整学年。</div>
      </div>
      <div>
        <SectionLabel>难度档</SectionLabel>
        <OptionChips columns={3} value={shown.tier} onSelect={(tier) => set({ tier })} options={tiers.map((t) => ({ value: t, label: worksheetTiers[t].cn }))} />
        <div className="mt-2 text-xs text-[#6B7280]">{worksheetTiers[shown.tier].hint}</div>
        <div className="mt-2 rounded-md bg-[#F3F4F6] px-3 py-2 text-xs text-[#374151]">
          每份卷 20 题 · 配比：<b>{worksheetMixLine(shown.tier)}</b>
          {shown.tier === "hard" && " · 思维题单独成区"}
        </div>
      </div>
      <div>
        <CountSlider label="份数" unit="份" value={shown.sets} min={worksheetSetsRange[0]} max={worksheetSetsRange[1]} onChange={(sets) => set({ sets })} />
        <div className="mt-1.5 text-xs text-[#6B7280]">
          共 {shown.sets} 份 × 20 题，约 {pages} 页（每份不同题）
        </div>
      </div>
      <DecorateSwitch checked={shown.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const gradeWorksheetGenerator = sheetGenerator<GradeWorksheetParams>({
  code: "grade-worksheet",
  title: "数学综合练习卷",
  defaultParams: gradeWorksheetDefaults,
  ParamsPanel: GradeWorksheetParamsPanel,
  getPageCount: worksheetPageCount,
  generatePdf: gradeWorksheetPdf.generatePdf,
  answerKey: "withAnswer",
});
