import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { PanelStack, ToggleSwitch } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { colorTraceTopics } from "./colorTraceData";
import { DecorateToggle, NamedPageSlider, NamedTopicChips } from "./craftPanel";
import {
  type ColorTraceParams,
  colorTraceDefaults,
  colorTraceMaxCount,
  normalizeColorTraceParams,
  colorTracePageCount,
  generateColorTracePdf,
  colorTracePdf,
} from "./colorTracePdf";

export * from "./colorTracePdf";

export function ColorTraceParamsPanel({ params, onChange }: ParamsPanelProps<ColorTraceParams>) {
  const p = normalizeColorTraceParams(params);
  const set = (patch: Partial<ColorTraceParams>) => onChange({ ...params, ...patch });
  const max = colorTraceMaxCount(p.topic);
  return (
    <PanelStack>
      <NamedTopicChips
        topics={colorTraceTopics}
        value={p.topic}
        onSelect={(topic) => set({ topic, count: Math.min(p.count, colorTraceMaxCount(topic)) })}
      />
      <NamedPageSlider topics={colorTraceTopics} topic={p.topic} count={p.count} max={max} onChange={(count) => set({ count })} />
      <ToggleSwitch
        title="显示彩色范例"
        hint="关掉则只输出黑白线稿，让孩子自由发挥"
        checked={p.showReference}
        onChange={(showReference) => set({ showReference })}
      />
      <DecorateToggle checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function ColorTracePreview({ params, page }: PreviewProps<ColorTraceParams>) {
  return <PdfPreview code="color-trace" generatePdf={generateColorTracePdf} params={params} page={page} />;
}

export const colorTraceGenerator: Generator<ColorTraceParams> = {
  code: "color-trace",
  title: "实物涂色",
  defaultParams: colorTraceDefaults,
  ParamsPanel: ColorTraceParamsPanel,
  Preview: ColorTracePreview,
  getPageCount: colorTracePageCount,
  generatePdf: colorTracePdf.generatePdf,
};
