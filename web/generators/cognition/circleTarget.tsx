import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { countTopicKeys, countTopicLabels } from "../../framework/countTopics";
import { OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle, PageCountSlider } from "./pictureRowSkeleton";
import {
  circleTargetDefaults,
  circleTargetGroupChoices,
  circleTargetGroupSpecs,
  circleTargetLimit,
  circleTargetPageCount,
  type CircleTargetParams,
  circleTargetPdf,
  generateCircleTargetPdf,
} from "./circleTargetPdf";

export * from "./circleTargetPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function CircleTargetParamsPanel({ params, onChange }: ParamsPanelProps<CircleTargetParams>) {
  const set = (patch: Partial<CircleTargetParams>) => onChange({ ...params, ...patch });
  const limit = circleTargetLimit(params.topic, params.groupsPerPage);
  const spec = circleTargetGroupSpecs[params.groupsPerPage] ?? circleTargetGroupSpecs[4]!;
  return (
    <PanelStack>
      <div>
        <SectionLabel>主题</SectionLabel>
        <OptionChips
          columns={3}
          value={params.topic}
          onSelect={(topic) => set({ topic })}
          options={[{ value: "random", label: "随机混合" }, ...countTopicKeys.map((k) => ({ value: k, label: countTopicLabels[k]! }))]}
        />
        <p className="mt-2 text-xs text-slate-500">
          {params.topic === "random" ? "每组随机选不同主题，一页里能混搭水果/动物/交通工具…" : "所有组都用同一主题，名单不同但物种范围相同"}
        </p>
      </div>
      <div>
        <SectionLabel>每页组数</SectionLabel>
        <OptionChips
          columns={3}
          value={params.groupsPerPage}
          onSelect={(groupsPerPage) => set({ groupsPerPage })}
          options={circleTargetGroupChoices.map((n) => {
            const s = circleTargetGroupSpecs[n]!;
            return { value: n, label: `${n} 组 / 页`, sub: `${s.targets} 目标 / ${s.targets + s.distract} 图` };
          })}
        />
      </div>
      <PageCountSlider count={Math.min(params.count, limit)} limit={limit} perPage={spec.targets * params.groupsPerPage} unit="目标" onChange={(count) => set({ count })} />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function CircleTargetPreview({ params, page }: PreviewProps<CircleTargetParams>) {
  return <PdfPreview code="circle-target" generatePdf={generateCircleTargetPdf} params={params} page={page} />;
}

export const circleTargetGenerator: Generator<CircleTargetParams> = {
  code: "circle-target",
  title: "我说你圈",
  defaultParams: circleTargetDefaults,
  ParamsPanel: CircleTargetParamsPanel,
  Preview: CircleTargetPreview,
  getPageCount: circleTargetPageCount,
  generatePdf: circleTargetPdf.generatePdf,
  answerKey: "withAnswer",
};
