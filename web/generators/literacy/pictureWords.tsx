import type { ParamsPanelProps } from "../../framework/contract";
import { OptionChips, PanelStack, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { ChipGrid, WideChip, CardCountSlider } from "./cardPanel";
import { bankCategories, bankCategoryLabels } from "./characterBank";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type PictureWordsParams,
  pictureWordsDefaults,
  pictureWordsLayoutLabels,
  pictureWordsLevelLabels,
  levelKeys,
  perPageChoices,
  normalizePictureWordsParams,
  countBankRows,
  pictureWordsPageCount,
  pictureWordsPdf,
} from "./pictureWordsPdf";

export * from "./pictureWordsPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function PictureWordsParamsPanel({ params: raw, onChange }: ParamsPanelProps<PictureWordsParams>) {
  const params = normalizePictureWordsParams(raw);
  const set = (patch: Partial<PictureWordsParams>) => onChange({ ...raw, ...patch });
  const available = (category: string, level: string) => Math.max(1, countBankRows(category, level));
  const A = available(params.category, params.level);
  const pages = pictureWordsPageCount(params);
  const big = params.perPage === 1;
  const chooseCategory = (category: string) => set({ category, count: Math.min(params.count, available(category, params.level)) });
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题分类</SectionLabel>
        <WideChip chosen={params.category === "all"} onSelect={() => chooseCategory("all")}>
          🎲 全部主题随机
        </WideChip>
        <ChipGrid columns={4} value={params.category} onSelect={chooseCategory} options={bankCategories.map((c) => ({ value: c, label: bankCategoryLabels[c] }))} />
      </div>
      <div>
        <SectionLabel>难度（按笔画）</SectionLabel>
        <OptionChips
          columns={4}
          value={params.level}
          onSelect={(level) => set({ level, count: Math.min(params.count, available(params.category, level)) })}
          options={levelKeys.map((k) => ({ value: k, label: pictureWordsLevelLabels[k].label, sub: pictureWordsLevelLabels[k].hint }))}
        />
      </div>
      <div>
        <SectionLabel>排版</SectionLabel>
        <OptionChips columns={3} value={params.perPage} onSelect={(perPage) => set({ perPage })} options={perPageChoices.map((n) => ({ value: n as number, label: pictureWordsLayoutLabels[n].label, sub: pictureWordsLayoutLabels[n].hint }))} />
      </div>
      <ToggleSwitch title="显示拼音" hint="关掉则只显示字与图" checked={params.showPinyin} onChange={(showPinyin) => set({ showPinyin })} />
      <div className={big ? "" : "pointer-events-none opacity-50"} aria-disabled={!big}>
        <ToggleSwitch title="田字格描红" hint={big ? "大卡片下方加 4 个田字格" : "仅大卡片模式可用"} checked={params.showGrid} onChange={(showGrid) => big && set({ showGrid })} />
      </div>
      <CardCountSlider pages={pages} perPage={params.perPage} count={params.count} available={A} onCount={(count) => set({ count })}>
        {big ? "每卡独立编号 · " : `${params.perPage} 卡/页带剪切虚线（含外框），可剪开做 flashcard · `}
        当前主题/难度共 {A} 个字，最多生成 {A} 卡不重复
      </CardCountSlider>
      <CreamPaperSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const pictureWordsGenerator = sheetGenerator<PictureWordsParams>({
  code: "picture-words",
  title: "看图识字",
  defaultParams: pictureWordsDefaults,
  ParamsPanel: PictureWordsParamsPanel,
  getPageCount: pictureWordsPageCount,
  generatePdf: pictureWordsPdf.generatePdf,
});
