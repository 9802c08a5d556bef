import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChildNameField, PresetButtons } from "../../framework/sheetPanel";
import { bankCategoryLabels, bankWords } from "./characterBank";
import { pinyinSets } from "./pinyinData";
import { CreamPaperSwitch, CaptionedSlider } from "../../framework/panelSections";
import {
  type PinyinParams,
  pinyinDefaults,
  pinyinSetLabels,
  pinyinModeLabels,
  pinyinHintLabels,
  hintNotes,
  pinyinCategories,
  traceSets,
  pinyinPagesRange,
  pinyinColsRange,
  pinyinRowsRange,
  normalizePinyinParams,
  pinyinPresets,
  pinyinPresetIsActive,
  pinyinPageCount,
  pinyinPdf,
} from "./pinyinPdf";

export * from "./pinyinPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function PinyinParamsPanel({ params: raw, onChange }: ParamsPanelProps<PinyinParams>) {
  const params = normalizePinyinParams(raw);
  const set = (patch: Partial<PinyinParams>) => onChange({ ...raw, ...patch });
  const pages = pinyinPageCount(params);
  const isPicture = params.type === "picture";
  const isTone = params.type === "tone";
  const [rowMin, rowMax] = pinyinRowsRange(params.type);
  const shownSets = isTone ? (["common_chars"] as const) : traceSets;
  const setSize = pinyinSets[isTone ? "common_chars" : params.set].length;
  return (
    <PanelStack>
      <PresetButtons presets={pinyinPresets} params={params} isActive={pinyinPresetIsActive} onChange={(next) => onChange({ ...raw, ...next })} />
      <ChildNameField value={params.childName} onChange={(childName) => set({ childName })} />
      <div>
        <SectionLabel>题型</SectionLabel>
        <OptionChips
          columns={3}
          value={params.type}
          onSelect={(type) => set({ type })}
          options={(["trace", "tone", "picture"] as const).map((t) => ({ value: t, label: pinyinModeLabels[t] }))}
        />
      </div>
      {isPicture ? (
        <>
          <div>
            <SectionLabel>
              题源类别 <span className="text-[#9CA3AF]">（共 {bankWords.length} 个词组）</span>
            </SectionLabel>
            <OptionChips
              columns={3}
              value={params.pictureCategory}
              onSelect={(pictureCategory) => set({ pictureCategory })}
              options={pinyinCategories.map((c) => ({ value: c, label: c === "all" ? "全部混选" : bankCategoryLabels[c] }))}
            />
          </div>
          <div>
            <SectionLabel>每页词数</SectionLabel>
            <OptionChips
              columns={2}
              value={params.picturePerPage}
              onSelect={(picturePerPage) => set({ picturePerPage })}
              options={[
                { value: 12 as const, label: "12 张 / 页（3×4）" },
                { value: 16 as const, label: "16 张 / 页（4×4）" },
              ]}
            />
          </div>
          <div>
            <SectionLabel>
              提示策略 <span className="text-[#9CA3AF]">（田字格预填）</span>
            </SectionLabel>
            <OptionChips
              columns={3}
              value={params.pictureHint}
              onSelect={(pictureHint) => set({ pictureHint })}
              options={(["none", "initial", "final"] as const).map((h) => ({ value: h, label: pinyinHintLabels[h] }))}
            />
            <div className="mt-2 text-xs text-[#6B7280]">{hintNotes[params.pictureHint]}</div>
          </div>
        </>
      ) : (
        <>
          <div>
            <SectionLabel>
              题集 <span className="text-[#9CA3AF]">（{setSize} 个）</span>
            </SectionLabel>
            <OptionChips columns={3} value={params.set} onSelect={(s) => set({ set: s })} options={shownSets.map((s) => ({ value: s, label: pinyinSetLabels[s] }))} />
            {isTone && <div className="mt-2 text-xs text-[#6B7280]">四声标注用常见音节（{pinyinSets.common_chars.length} 个），seed 决定本次选哪些</div>}
          </div>
          <div className="grid grid-cols-2 gap-3">
            <CountSlider label="行数" unit="" value={params.rows} min={rowMin} max={rowMax} onChange={(rows) => set({ rows })} />
            <fieldset disabled={isTone} className={isTone ? "opacity-50" : undefined}>
              <CountSlider
                label={isTone ? "列数" : "格子数"}
                unit=""
                value={isTone ? 4 : params.cols}
                min={isTone ? 4 : pinyinColsRange[0]}
                max={isTone ? 4 : pinyinColsRange[1]}
                onChange={(cols) => set({ cols })}
              />
            </fieldset>
          </div>
        </>
      )}
      <CaptionedSlider
        slider={{ value: params.pages, min: pinyinPagesRange[0], max: pinyinPagesRange[1], onChange: (p) => set({ pages: p }) }}
        caption={{ pages, unit: "页" }}
      >
        {pages < params.pages && (
          <div className="mt-1 text-xs text-[#B45309]" data-testid="pinyin-distinct">
            这个题集每页 {params.rows} 行只排得出 {pages} 页不重复的内容，就生成 {pages} 页
          </div>
        )}
      </CaptionedSlider>
      <CreamPaperSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const pinyinGenerator = sheetGenerator<PinyinParams>({
  code: "pinyin",
  title: "拼音练习",
  defaultParams: pinyinDefaults,
  ParamsPanel: PinyinParamsPanel,
  getPageCount: pinyinPageCount,
  generatePdf: pinyinPdf.generatePdf,
  answerKey: "withAnswer",
});
