import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";
import { sheetGenerator } from "../../framework/sheetRecord";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type FlashcardParams,
  flashcardDefaults,
  flashcardDeckKeys,
  flashcardDeckLabels,
  flashcardLayouts,
  deckSize,
  normalizeFlashcardParams,
  flashcardPageCount,
  flashcardPdf,
} from "./flashcardPdf";

export * from "./flashcardPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function FlashcardParamsPanel({ params: raw, onChange }: ParamsPanelProps<FlashcardParams>) {
  const params = normalizeFlashcardParams(raw);
  const set = (patch: Partial<FlashcardParams>) => onChange({ ...raw, ...patch });
  const size = deckSize(params.theme);
  const pages = flashcardPageCount(params);
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题分类</SectionLabel>
        <OptionChips
          columns={3}
          value={params.theme}
          onSelect={(theme) => set({ theme, count: Math.min(params.count, deckSize(theme)) })}
          options={flashcardDeckKeys.map((k) => ({ value: k, label: flashcardDeckLabels[k]!.zh, sub: `${deckSize(k)} 卡` }))}
        />
      </div>
      <div>
        <SectionLabel>排版</SectionLabel>
        <OptionChips columns={3} value={params.perPage} onSelect={(perPage) => set({ perPage })} options={flashcardLayouts.map((l) => ({ value: l.value as number, label: l.label, sub: l.hint }))} />
      </div>
      <div>
        <CountSlider value={pages} max={Math.max(1, Math.ceil(size / params.perPage))} onChange={(p) => set({ count: Math.min(p * params.perPage, size) })} />
        <div className="mt-1.5 flex items-center justify-between gap-2">
          <PageCountCaption pages={pages} perPage={params.perPage} unit="卡" total={params.count} />
          <span className="text-[11px] text-[#9CA3AF]">
            {flashcardDeckLabels[params.theme]!.zh}（库 {size} 卡）
          </span>
        </div>
      </div>
      <ToggleSwitch title="显示拼音" hint="汉字下方加小字拼音" checked={params.withPinyin} onChange={(withPinyin) => set({ withPinyin })} />
      <ToggleSwitch title="显示英文" hint="中文翻译下方加英文" checked={params.withEnglish} onChange={(withEnglish) => set({ withEnglish })} />
      <ToggleSwitch title="剪裁辅助线" hint="每张卡四边虚线，方便剪开" checked={params.withCutLine} onChange={(withCutLine) => set({ withCutLine })} />
      <CreamPaperSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const flashcardGenerator = sheetGenerator<FlashcardParams>({
  code: "flashcard",
  title: "认知闪卡",
  defaultParams: flashcardDefaults,
  ParamsPanel: FlashcardParamsPanel,
  getPageCount: flashcardPageCount,
  generatePdf: flashcardPdf.generatePdf,
});
