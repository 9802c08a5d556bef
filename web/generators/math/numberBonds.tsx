import type { ParamsPanelProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { DecorateToggle, NumberChips, PageCountSlider, TopicChips } from "../cognition/pictureRowSkeleton";
import {
  type NumberBondsParams,
  numberBondsDefaults,
  bondItemChoices,
  numberBondsLimit,
  numberBondsPageCount,
  numberBondsPdf,
} from "./numberBondsPdf";

export * from "./numberBondsPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

function rangeHint(p: NumberBondsParams): string {
  if (p.mode === "pictorial") return "图片版只支持 10 以内（图太多挤不下）";
  return p.range === 20 ? "重点训练凑十法 / 破十法（11-20）" : "10 以内的分解组合";
}

export function NumberBondsParamsPanel({ params, onChange }: ParamsPanelProps<NumberBondsParams>) {
  const set = (patch: Partial<NumberBondsParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <TopicChips value={params.topic} onSelect={(topic) => set({ topic })} />
      <div>
        <SectionLabel>题型</SectionLabel>
        <OptionChips
          columns={2}
          value={params.mode}
          // Pictures only fit within 10.
          onSelect={(mode) => set(mode === "pictorial" ? { mode, range: 10 } : { mode })}
          options={[
            { value: "pictorial" as const, label: "图片版（数图分组）" },
            { value: "numeric" as const, label: "纯数字（凑十法）" },
          ]}
        />
      </div>
      <div>
        <SectionLabel>数值范围</SectionLabel>
        <OptionChips
          columns={2}
          value={params.range}
          onSelect={(range) => set(range === 20 ? { range, mode: "numeric" } : { range })}
          options={[
            { value: 10, label: "10 以内" },
            { value: 20, label: "11–20" },
          ]}
        />
        <div className="mt-1 text-xs text-[#9CA3AF]">{rangeHint(params)}</div>
      </div>
      <NumberChips
        label="每页题数"
        value={params.itemsPerPage}
        values={bondItemChoices}
        text={(n) => `${n} 题`}
        columns={2}
        onSelect={(itemsPerPage) => set({ itemsPerPage })}
      />
      <PageCountSlider
        count={params.count}
        limit={numberBondsLimit(params.topic, params.itemsPerPage)}
        perPage={params.itemsPerPage}
        unit="题"
        onChange={(count) => set({ count })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const numberBondsGenerator = sheetGenerator<NumberBondsParams>({
  code: "number-bonds",
  title: "数的分解与组合",
  defaultParams: numberBondsDefaults,
  ParamsPanel: NumberBondsParamsPanel,
  getPageCount: numberBondsPageCount,
  generatePdf: numberBondsPdf.generatePdf,
  answerKey: "withAnswer",
});
