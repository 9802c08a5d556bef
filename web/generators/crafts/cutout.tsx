import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./craftPanel";
import { cutoutTopics } from "./cutoutData";
import {
  type CutoutParams,
  cutoutDefaults,
  perPageChoices,
  cutoutMaxPages,
  normalizeCutoutParams,
  cutoutPageCount,
  generateCutoutPdf,
  cutoutPdf,
} from "./cutoutPdf";

export * from "./cutoutPdf";

export function CutoutParamsPanel({ params, onChange }: ParamsPanelProps<CutoutParams>) {
  const p = normalizeCutoutParams(params);
  const set = (patch: Partial<CutoutParams>) => onChange({ ...params, ...patch });
  const max = cutoutMaxPages(p.topic, p.perPage);
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题</SectionLabel>
        <OptionChips
          columns={3}
          value={p.topic}
          onSelect={(topic) => set({ topic })}
          options={[{ value: "random", label: "随机混合" }, ...cutoutTopics.map((t) => ({ value: t.key, label: t.label }))]}
        />
      </div>
      <div>
        <SectionLabel>每页贴纸数</SectionLabel>
        <OptionChips columns={3} value={p.perPage} onSelect={(perPage) => set({ perPage })} options={perPageChoices.map((n) => ({ value: n, label: `${n} 张` }))} />
      </div>
      <CountSlider value={Math.min(p.count, max)} min={1} max={max} showMax caption={{ perPage: p.perPage, unit: "贴纸" }} onChange={(count) => set({ count })} />
      <div>
        <SectionLabel>虚线样式</SectionLabel>
        <OptionChips
          columns={2}
          value={p.dashStyle}
          onSelect={(dashStyle) => set({ dashStyle })}
          options={[
            { value: "regular", label: "常规虚线" },
            { value: "dense", label: "细密虚线" },
          ]}
        />
      </div>
      <ToggleSwitch title="撒小剪刀装饰" hint="在每张贴纸周围放 1-2 个小剪刀图标" checked={p.showScissors} onChange={(showScissors) => set({ showScissors })} />
      <DecorateToggle checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function CutoutPreview({ params, page }: PreviewProps<CutoutParams>) {
  return <PdfPreview code="cutout" generatePdf={generateCutoutPdf} params={params} page={page} />;
}

export const cutoutGenerator: Generator<CutoutParams> = {
  code: "cutout",
  title: "剪一剪 · 贴纸",
  defaultParams: cutoutDefaults,
  ParamsPanel: CutoutParamsPanel,
  Preview: CutoutPreview,
  getPageCount: cutoutPageCount,
  generatePdf: cutoutPdf.generatePdf,
};
