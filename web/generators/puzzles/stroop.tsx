import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type StroopMode,
  type StroopParams,
  stroopDefaults,
  stroopGridSize,
  gridKeys,
  stroopColorCounts,
  stroopPagesRange,
  normalizeStroopParams,
  stroopPageCount,
  stroopPdf,
} from "./stroopPdf";

export * from "./stroopPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function StroopParamsPanel({ params, onChange }: ParamsPanelProps<StroopParams>) {
  const p = normalizeStroopParams(params);
  const set = (patch: Partial<StroopParams>) => onChange({ ...params, ...patch });
  return (
    <PanelStack>
      <div>
        <SectionLabel>模式</SectionLabel>
        <OptionChips
          columns={2}
          value={p.mode}
          onSelect={(mode) => set({ mode })}
          options={[
            { value: "word" as StroopMode, label: "色词（识字）" },
            { value: "block" as StroopMode, label: "色块（幼儿）" },
          ]}
        />
        <div className="mt-2 text-xs text-[#6B7280]">
          {p.mode === "word" ? "颜色词用冲突墨色印，按墨色圈选 —— 经典抗干扰。" : "纯色块按颜色圈选，不识字也能玩。"}
        </div>
      </div>
      <div>
        <SectionLabel>网格大小</SectionLabel>
        <OptionChips
          columns={3}
          value={p.grid}
          onSelect={(grid) => set({ grid })}
          options={gridKeys.map((key) => {
            const { cols, rows } = stroopGridSize[key];
            return { value: key, label: `${cols}×${rows} (${cols * rows} 格)` };
          })}
        />
      </div>
      <div>
        <SectionLabel>颜色种类</SectionLabel>
        <OptionChips
          columns={3}
          value={p.colorCount}
          onSelect={(colorCount) => set({ colorCount })}
          options={stroopColorCounts.map((k) => ({ value: k as number, label: `${k} 色` }))}
        />
      </div>
      <CountSlider
        value={p.pages}
        min={stroopPagesRange[0]}
        max={stroopPagesRange[1]}
        onChange={(pages) => set({ pages })}
        caption={{ perPage: 1, unit: "网格" }}
      />
      <CreamPaperSwitch checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const stroopGenerator = sheetGenerator<StroopParams>({
  code: "stroop",
  title: "颜色挑战",
  defaultParams: stroopDefaults,
  ParamsPanel: StroopParamsPanel,
  getPageCount: stroopPageCount,
  generatePdf: stroopPdf.generatePdf,
  answerKey: "withAnswer",
});
