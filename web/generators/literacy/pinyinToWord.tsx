import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField } from "../../framework/sheetPanel";
import { gradeWordBanks } from "./pinyinToWordData";
import { CaptionedSlider, DecorateSwitch } from "../../framework/panelSections";
import {
  type PinyinToWordParams,
  pinyinToWordDefaults,
  gradeLabels,
  pinyinToWordPerPageRange,
  pinyinToWordPagesRange,
  gradeKeys,
  normalizePinyinToWordParams,
  pinyinToWordPageCount,
  pinyinToWordPdf,
} from "./pinyinToWordPdf";

export * from "./pinyinToWordPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function PinyinToWordParamsPanel({ params: raw, onChange }: ParamsPanelProps<PinyinToWordParams>) {
  const params = normalizePinyinToWordParams(raw);
  const set = (patch: Partial<PinyinToWordParams>) => onChange({ ...raw, ...patch });
  const pages = pinyinToWordPageCount(params);
  return (
    <PanelStack>
      <ChildNameField value={params.childName} onChange={(childName) => set({ childName })} />
      <div>
        <SectionLabel>年级（词语难度）</SectionLabel>
        <OptionChips columns={3} value={params.level} onSelect={(level) => set({ level })} options={gradeKeys.map((g) => ({ value: g, label: gradeLabels[g].cn }))} />
        <div className="mt-2 text-xs text-[#6B7280]">给拼音，孩子在田字格里写汉字。三年级含四字成语。</div>
      </div>
      <CountSlider
        label="每页词数"
        unit="词"
        value={params.perPage}
        min={pinyinToWordPerPageRange[0]}
        max={pinyinToWordPerPageRange[1]}
        ticks={["6", "9", "12"]}
        onChange={(perPage) => set({ perPage })}
      />
      <CaptionedSlider
        slider={{ value: params.pages, min: pinyinToWordPagesRange[0], max: pinyinToWordPagesRange[1], onChange: (p) => set({ pages: p }) }}
        caption={{ pages, perPage: params.perPage, unit: "词" }}
      >
        {pages < params.pages && (
          <div className="mt-1 text-xs text-[#B45309]" data-testid="pinyin-to-word-distinct">
            {gradeLabels[params.level].cn}共 {gradeWordBanks[params.level].length} 个词，每页 {params.perPage} 词排 {pages} 页后就和第 1 页一样，就生成 {pages} 页
          </div>
        )}
      </CaptionedSlider>
      <DecorateSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const pinyinToWordGenerator = sheetGenerator<PinyinToWordParams>({
  code: "pinyin-to-word",
  title: "看拼音写词语",
  defaultParams: pinyinToWordDefaults,
  ParamsPanel: PinyinToWordParamsPanel,
  getPageCount: pinyinToWordPageCount,
  generatePdf: pinyinToWordPdf.generatePdf,
  answerKey: "withAnswer",
});
