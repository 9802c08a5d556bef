import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { dottedToday } from "./arithmetic";
import { sumDiffDifficulties, type SumDiffDifficulty } from "./wordSumDiffData";
import { CaptionedSlider, DecorateSwitch, decorateHints } from "../../framework/panelSections";
import { ChildNameField } from "../../framework/sheetPanel";
import {
  type WordSumDiffParams,
  wordSumDiffDefaults,
  sumDiffPerPageRange,
  sumDiffPagesRange,
  sumDiffChildNameMax,
  normalizeWordSumDiffParams,
  wordSumDiffPdf,
} from "./wordSumDiffPdf";

export * from "./wordSumDiffPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function WordSumDiffParamsPanel({ params, onChange }: ParamsPanelProps<WordSumDiffParams>) {
  const set = (patch: Partial<WordSumDiffParams>) => onChange({ ...params, ...patch });
  const name = params.childName || "小荷";
  return (
    <PanelStack>
      <ChildNameField
        value={params.childName}
        max={sumDiffChildNameMax}
        onChange={(childName) => set({ childName })}
        hint={<>填了会显示在标题：「{name} 的和差问题 · {dottedToday()}」</>}
      />
      <div>
        <SectionLabel>难度（数的范围）</SectionLabel>
        <OptionChips
          columns={3}
          value={params.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={(Object.keys(sumDiffDifficulties) as SumDiffDifficulty[]).map((k) => ({
            value: k,
            label: sumDiffDifficulties[k].chip[0],
            sub: sumDiffDifficulties[k].chip[1],
          }))}
        />
        <div className="mt-2 text-xs text-[#6B7280]">
          先求少的：(和 − 差) ÷ 2；再求多的：少的 + 差。三年级思维训练经典题型。
        </div>
      </div>
      <CountSlider
        label="每页题数"
        unit="题"
        value={params.perPage}
        min={sumDiffPerPageRange[0]}
        max={sumDiffPerPageRange[1]}
        ticks={["3", "5", "8"]}
        onChange={(perPage) => set({ perPage })}
      />
      <CaptionedSlider
        slider={{ value: params.pages, min: sumDiffPagesRange[0], max: sumDiffPagesRange[1], onChange: (pages) => set({ pages }) }}
        caption={{ pages: params.pages, perPage: params.perPage, unit: "题" }}
      />
      <DecorateSwitch hint={decorateHints.online} checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const wordSumDiffGenerator = sheetGenerator<WordSumDiffParams>({
  code: "word-sum-diff",
  title: "和差问题",
  defaultParams: wordSumDiffDefaults,
  ParamsPanel: WordSumDiffParamsPanel,
  getPageCount: (params) => normalizeWordSumDiffParams(params).pages,
  generatePdf: wordSumDiffPdf.generatePdf,
  answerKey: "withAnswer",
});
