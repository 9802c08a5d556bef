import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField, PresetButtons } from "../../framework/sheetPanel";
import { CaptionedSlider, DecorateSwitch } from "../../framework/panelSections";
import {
  type VerticalOp,
  type VerticalCalcParams,
  verticalCalcDefaults,
  verticalOps,
  verticalPerPageRange,
  verticalPagesRange,
  normalizeVerticalCalcParams,
  verticalPresets,
  verticalPresetIsActive,
  verticalCalcPdf,
} from "./verticalCalcPdf";

export * from "./verticalCalcPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function VerticalCalcParamsPanel({ params, onChange }: ParamsPanelProps<VerticalCalcParams>) {
  const set = (patch: Partial<VerticalCalcParams>) => onChange({ ...params, ...patch });
  const mul = params.op === "*";
  return (
    <PanelStack>
      <PresetButtons presets={verticalPresets} params={params} isActive={verticalPresetIsActive} onChange={onChange} />
      <ChildNameField value={params.childName} onChange={(childName) => set({ childName })} />
      <div>
        <SectionLabel>运算类型</SectionLabel>
        <OptionChips
          columns={3}
          value={params.op}
          onSelect={(op) => set({ op })}
          options={(Object.keys(verticalOps) as VerticalOp[]).map((op) => ({ value: op, label: verticalOps[op].cn }))}
        />
      </div>
      <div>
        <SectionLabel>{mul ? "被乘数位数" : "操作数位数"}</SectionLabel>
        <OptionChips
          columns={2}
          value={params.digits}
          onSelect={(digits) => set({ digits })}
          options={[
            { value: 2 as const, label: "2 位数", sub: "10-99" },
            { value: 3 as const, label: "3 位数", sub: "100-999" },
          ]}
        />
        {mul && <div className="mt-2 text-xs text-[#6B7280]">乘数固定为一位数（2-9）</div>}
      </div>
      <CountSlider
        label="每页题数"
        unit="题"
        value={params.perPage}
        min={verticalPerPageRange[0]}
        max={verticalPerPageRange[1]}
        ticks={["6", "12", "15"]}
        onChange={(perPage) => set({ perPage })}
      />
      <CaptionedSlider
        slider={{ value: params.pages, min: verticalPagesRange[0], max: verticalPagesRange[1], onChange: (pages) => set({ pages }) }}
        caption={{ pages: params.pages, perPage: params.perPage, unit: "题" }}
      />
      <DecorateSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const verticalCalcGenerator = sheetGenerator<VerticalCalcParams>({
  code: "vertical-calc",
  title: "竖式计算",
  defaultParams: verticalCalcDefaults,
  ParamsPanel: VerticalCalcParamsPanel,
  getPageCount: (params) => normalizeVerticalCalcParams(params).pages,
  generatePdf: verticalCalcPdf.generatePdf,
  answerKey: "withAnswer",
});
