import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField } from "../../framework/sheetPanel";
import { CaptionedSlider, DecorateSwitch } from "../../framework/panelSections";
import {
  type GradeOralParams,
  gradeOralDefaults,
  gradeNames,
  oralLevelNames,
  oralLevelHints,
  oralPerPageRange,
  oralPerPageStep,
  oralPagesRange,
  levels,
  grades,
  normalizeGradeOralParams,
  gradeOralPdf,
} from "./gradeOralPdf";

export * from "./gradeOralPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function GradeOralParamsPanel({ params, onChange }: ParamsPanelProps<GradeOralParams>) {
  const set = (patch: Partial<GradeOralParams>) => onChange({ ...params, ...patch });
  const hint = oralLevelHints[params.grade]?.[params.level];
  return (
    <PanelStack>
      <ChildNameField value={params.childName} onChange={(childName) => set({ childName })} />
      <div>
        <SectionLabel>年级</SectionLabel>
        <OptionChips columns={3} value={params.grade} onSelect={(grade) => set({ grade })} options={grades.map((g) => ({ value: g, label: gradeNames[g] }))} />
      </div>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips columns={3} value={params.level} onSelect={(level) => set({ level })} options={levels.map((l) => ({ value: l, label: oralLevelNames[l] }))} />
        {hint && <div className="mt-2 text-xs text-[#6B7280]">{hint}</div>}
      </div>
      <CountSlider
        label="每页题数"
        unit="题"
        value={params.perPage}
        min={oralPerPageRange[0]}
        max={oralPerPageRange[1]}
        step={oralPerPageStep}
        ticks={["12", "20", "28"]}
        onChange={(perPage) => set({ perPage })}
      />
      <CaptionedSlider
        slider={{ value: params.pages, min: oralPagesRange[0], max: oralPagesRange[1], onChange: (pages) => set({ pages }) }}
        caption={{ pages: params.pages, perPage: params.perPage, unit: "题" }}
      />
      <DecorateSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const gradeOralGenerator = sheetGenerator<GradeOralParams>({
  code: "grade-oral",
  title: "年级口算",
  defaultParams: gradeOralDefaults,
  ParamsPanel: GradeOralParamsPanel,
  getPageCount: (params) => normalizeGradeOralParams(params).pages,
  generatePdf: gradeOralPdf.generatePdf,
  answerKey: "withAnswer",
});
