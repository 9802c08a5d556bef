import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { PageCountCaption } from "../../framework/PageCountCaption";
import { DecorateToggle } from "./craftPanel";
import type { Difficulty } from "./coloringFigures";
import { coloringPictureTopics, difficultyLabels, pictureDifficultyInfo, styleGroups } from "./coloringData";
import {
  type ColoringParams,
  coloringDefaults,
  difficulties,
  styleVariantTotal,
  maxColoringCount,
  normalizeColoringParams,
  withClampedCount,
  perPage,
  coloringPageCount,
  pictureCount,
  fitDifficulty,
  generateColoringPdf,
  coloringPdf,
} from "./coloringPdf";

export * from "./coloringPdf";

export function ColoringParamsPanel({ params, onChange }: ParamsPanelProps<ColoringParams>) {
  const p = normalizeColoringParams(params);
  const set = (patch: Partial<ColoringParams>) => onChange(withClampedCount({ ...params, ...patch }));
  const picture = p.style === "picture";
  const groupValue = picture ? "" : p.style === "mandala" ? "mandala" : styleGroups.some((g) => g.code === p.style) ? p.style : "random";
  const max = maxColoringCount(p);
  return (
    <PanelStack>
      <div>
        <SectionLabel>图样家族</SectionLabel>
        <OptionChips
          columns={2}
          value={groupValue}
          onSelect={(style) => set({ style, pictureTopic: "all" })}
          options={[
            ...styleGroups.map((g) => ({ value: g.code, label: g.label, sub: `${styleVariantTotal(g.code)} 图` })),
            { value: "mandala", label: "几何曼陀罗", sub: "20 图" },
          ]}
        />
      </div>
      <div>
        <SectionLabel>主题涂色</SectionLabel>
        <OptionChips
          columns={2}
          value={picture ? p.pictureTopic : ""}
          onSelect={(pictureTopic) => set({ style: "picture", pictureTopic, difficulty: fitDifficulty(pictureTopic, p.difficulty) })}
          options={coloringPictureTopics.map((t) => ({ value: t.code, label: t.label, sub: `${pictureCount(t.code)} 图` }))}
        />
      </div>
      <div>
        <SectionLabel>复杂度</SectionLabel>
        <div className="grid grid-cols-3 gap-2">
          {difficulties.map((d, i) => {
            const disabled = picture && pictureCount(p.pictureTopic, d) === 0;
            const chosen = p.difficulty === d;
            return (
              <button
                key={d}
                type="button"
                disabled={disabled}
                aria-pressed={chosen}
                onClick={() => set({ difficulty: d })}
                className={
                  "rounded-md border py-2 text-xs " +
                  (chosen ? "border-[#3B82F6] bg-[#EFF6FF] font-semibold text-[#3B82F6]" : "border-[#E5E7EB] text-[#1F2937]") +
                  (disabled ? " opacity-40" : "")
                }
              >
                <div>{difficultyLabels[d]}</div>
                <div className="mt-0.5 text-[10px] opacity-70">{picture ? pictureDifficultyInfo[d].age : ["大色块", "适中", "精细"][i]}</div>
              </button>
            );
          })}
        </div>
        <div className="mt-1 text-xs text-[#9CA3AF]">
          {picture ? pictureDifficultyInfo[p.difficulty as Difficulty].tip : "复杂度主要影响曼陀罗细节，其他图样只做轻微变化"}
        </div>
      </div>
      {picture && (
        <div>
          <SectionLabel>每页图数</SectionLabel>
          <OptionChips columns={2} value={p.picturePerPage} onSelect={(picturePerPage) => set({ picturePerPage })} options={[1, 2].map((n) => ({ value: n, label: `${n} 图/页` }))} />
          <div className="mt-1 text-xs text-[#9CA3AF]">{p.picturePerPage === 2 ? "每页两张涂色画上下排列，省纸适合简单图样" : "每页一张大涂色画，A4 满版"}</div>
        </div>
      )}
      <CountSlider
        label="图样数"
        unit="图"
        value={p.count}
        min={1}
        max={max}
        onChange={(count) => set({ count })}
        caption={null}
      />
      <PageCountCaption pages={coloringPageCount(p)} perPage={perPage(p)} total={p.count} unit="图" />
      <DecorateToggle checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function ColoringPreview({ params, page }: PreviewProps<ColoringParams>) {
  return <PdfPreview code="coloring" generatePdf={generateColoringPdf} params={params} page={page} />;
}

export const coloringGenerator: Generator<ColoringParams> = {
  code: "coloring",
  title: "涂色画",
  defaultParams: coloringDefaults,
  ParamsPanel: ColoringParamsPanel,
  Preview: ColoringPreview,
  getPageCount: coloringPageCount,
  generatePdf: coloringPdf.generatePdf,
};
