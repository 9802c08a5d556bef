import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import type { DotTheme } from "./dotData";
import { dotShapes } from "./dotFigures";
import { type DotParams, dotDefaults, dotLevels, dotCountRange, normalizeDotParams, dotPageCount, dotThemesOf, dotPdf } from "./dotPdf";

export * from "./dotPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

/** The number of dots a theme's figure shows. */
export function dotCountOf(theme: DotTheme): number {
  return dotShapes[theme.shapeKey]?.build(theme.points).length ?? 0;
}

export function DotParamsPanel({ params, onChange }: ParamsPanelProps<DotParams>) {
  const p = normalizeDotParams(params);
  const set = (patch: Partial<DotParams>) => onChange({ ...params, ...patch });
  const themes = dotThemesOf(p.difficulty);
  return (
    <PanelStack>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={3}
          value={p.difficulty}
          onSelect={(difficulty) => set({ difficulty, themeKey: "random" })}
          options={dotLevels.map((l) => ({ value: l.value, label: l.label, sub: l.range }))}
        />
      </div>
      <div>
        <SectionLabel>
          主题<span className="font-normal">（当前难度共 {themes.length} 个）</span>
        </SectionLabel>
        <OptionChips
          columns={3}
          value={p.themeKey}
          onSelect={(themeKey) => set({ themeKey })}
          options={[
            { value: "random", label: "随机混合" },
            ...themes.map((t) => ({ value: t.key, label: t.title, sub: `${t.points} 点` })),
          ]}
        />
      </div>
      <CountSlider value={p.count} min={dotCountRange[0]} max={dotCountRange[1]} onChange={(count) => set({ count })} />
    </PanelStack>
  );
}

export const dotGenerator = sheetGenerator<DotParams>({
  code: "dot",
  title: "连点成图",
  defaultParams: dotDefaults,
  ParamsPanel: DotParamsPanel,
  getPageCount: dotPageCount,
  generatePdf: dotPdf.generatePdf,
  answerKey: "withAnswer",
});
