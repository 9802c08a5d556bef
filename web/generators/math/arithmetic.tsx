import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField, PresetButtons } from "../../framework/sheetPanel";
import { arithmeticDifficulties, type ArithmeticDifficulty, type ArithmeticOp } from "./arithmeticData";
import { CaptionedSlider, DecorateSwitch, decorateHints } from "../../framework/panelSections";
import {
  type BlankMode,
  type Structure,
  type ArithmeticParams,
  arithmeticDefaults,
  perPageRange,
  pagesRange,
  childNameMax,
  normalizeArithmeticParams,
  type ArithmeticPreset,
  arithmeticPresets,
  dottedToday,
  arithmeticPdf,
} from "./arithmeticPdf";

export * from "./arithmeticPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

const sameOps = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((o, i) => o === b[i]);

export function presetIsActive(preset: ArithmeticPreset, params: ArithmeticParams): boolean {
  const next = preset.apply(params);
  return (
    next.difficulty === params.difficulty &&
    sameOps(next.ops, params.ops) &&
    next.perPage === params.perPage &&
    next.blankMode === params.blankMode &&
    next.structure === params.structure &&
    next.divRemainder === params.divRemainder
  );
}

const opBoxes: readonly { code: ArithmeticOp; label: string }[] = [
  { code: "+", label: "加法 +" },
  { code: "-", label: "减法 −" },
  { code: "*", label: "乘法 ×" },
  { code: "/", label: "除法 ÷" },
];

export function toggleOp(ops: readonly ArithmeticOp[], code: ArithmeticOp, checked: boolean): ArithmeticOp[] {
  if (checked) return ops.includes(code) ? [...ops] : [...ops, code];
  const rest = ops.filter((o) => o !== code);
  return rest.length === 0 ? [...ops] : rest;
}

export function ArithmeticParamsPanel({ params, onChange }: ParamsPanelProps<ArithmeticParams>) {
  const set = (patch: Partial<ArithmeticParams>) => onChange({ ...params, ...patch });
  const name = params.childName || "小荷";
  return (
    <PanelStack>
      <PresetButtons presets={arithmeticPresets} params={params} isActive={presetIsActive} onChange={onChange} />
      <ChildNameField
        value={params.childName}
        max={childNameMax}
        onChange={(childName) => set({ childName })}
        hint={`填了会显示在标题：「${name} 的口算练习 · ${dottedToday()}」`}
      />
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={2}
          value={params.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={(Object.keys(arithmeticDifficulties) as ArithmeticDifficulty[]).map((k) => ({
            value: k,
            label: arithmeticDifficulties[k].chip[0],
            sub: arithmeticDifficulties[k].chip[1],
          }))}
        />
      </div>
      <div>
        <SectionLabel>题目结构</SectionLabel>
        <OptionChips
          columns={2}
          value={params.structure}
          onSelect={(structure) => set({ structure })}
          options={[
            { value: "single" as Structure, label: "单步", sub: "a × b = □" },
            { value: "twoStep" as Structure, label: "两步混合", sub: "(a+b)×c = □" },
          ]}
        />
        {params.structure === "twoStep" && (
          <div className="mt-2 text-xs text-[#6B7280]">
            含括号 + 先乘除后加减，适合 3-4 年级递等式启蒙（两步暂不含除法）
          </div>
        )}
      </div>
      {params.structure === "single" && (
        <div>
          <SectionLabel>题型</SectionLabel>
          <OptionChips
            columns={2}
            value={params.blankMode}
            onSelect={(blankMode) => set({ blankMode })}
            options={[
              { value: "classic" as BlankMode, label: "经典", sub: "a + b = □" },
              { value: "mixed" as BlankMode, label: "混合", sub: "含 □+b=c / a+□=c" },
            ]}
          />
        </div>
      )}
      <CountSlider
        label="每页题数"
        unit="题"
        value={params.perPage}
        min={perPageRange[0]}
        max={perPageRange[1]}
        ticks={["10", "20", "30"]}
        onChange={(perPage) => set({ perPage })}
      />
      <div>
        <SectionLabel>运算类型</SectionLabel>
        <div className="grid grid-cols-2 gap-2">
          {opBoxes.map(({ code, label }) => (
            <label key={code} className="flex items-center gap-2 text-sm text-[#1F2937]">
              <input
                type="checkbox"
                className="accent-[#3B82F6]"
                checked={params.ops.includes(code)}
                onChange={(e) => set({ ops: toggleOp(params.ops, code, e.target.checked) })}
              />
              {label}
            </label>
          ))}
        </div>
      </div>
      {params.structure === "single" && params.ops.includes("/") && (
        <ToggleSwitch
          title="有余数除法"
          hint="a ÷ b = 商 … 余数（三年级重点）"
          checked={params.divRemainder}
          onChange={(divRemainder) => set({ divRemainder })}
        />
      )}
      <CaptionedSlider
        slider={{ value: params.pages, min: pagesRange[0], max: pagesRange[1], onChange: (pages) => set({ pages }) }}
        caption={{ pages: params.pages, perPage: params.perPage, unit: "题" }}
      />
      <DecorateSwitch hint={decorateHints.online} checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const arithmeticGenerator = sheetGenerator<ArithmeticParams>({
  code: "arithmetic",
  title: "口算练习",
  defaultParams: arithmeticDefaults,
  ParamsPanel: ArithmeticParamsPanel,
  getPageCount: (params) => normalizeArithmeticParams(params).pages,
  generatePdf: arithmeticPdf.generatePdf,
  answerKey: "withAnswer",
});
