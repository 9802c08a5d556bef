import type { Generator, ParamsPanelProps, PreviewProps } from "../../framework/contract";
import { countTopicKeys, countTopicLabels } from "../../framework/countTopics";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PdfPreview } from "../../framework/PdfPreview";
import { DecorateToggle } from "./pictureRowSkeleton";
import {
  generatePictureMemoryPdf,
  pictureMemoryDefaults,
  type PictureMemoryMode,
  pictureMemoryModeLabels,
  pictureMemoryPageCount,
  type PictureMemoryParams,
  pictureMemoryPdf,
} from "./pictureMemoryPdf";

export * from "./pictureMemoryPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

const modeHints: Readonly<Record<PictureMemoryMode, string>> = {
  recall: "盖住后，从一堆图里圈出刚才见过的。",
  missing: "盖住后，找出下面少了哪一个图。",
};

export function PictureMemoryParamsPanel({ params, onChange }: ParamsPanelProps<PictureMemoryParams>) {
  const set = (patch: Partial<PictureMemoryParams>) => onChange({ ...params, ...patch });
  const mode: PictureMemoryMode = params.mode === "missing" ? "missing" : "recall";
  return (
    <PanelStack>
      <div>
        <SectionLabel>题图主题</SectionLabel>
        <OptionChips
          columns={3}
          value={params.topic}
          onSelect={(topic) => set({ topic })}
          options={[{ value: "random", label: "随机混合" }, ...countTopicKeys.map((k) => ({ value: k, label: countTopicLabels[k]! }))]}
        />
      </div>
      <div>
        <SectionLabel>玩法</SectionLabel>
        <OptionChips
          columns={2}
          value={mode}
          onSelect={(m) => set({ mode: m })}
          options={(["recall", "missing"] as const).map((m) => ({ value: m, label: pictureMemoryModeLabels[m] }))}
        />
        <div className="mt-1.5 text-xs text-[#9CA3AF]">{modeHints[mode]}</div>
      </div>
      <CountSlider label="记忆数量" unit="个" value={params.memorizeCount} min={3} max={7} onChange={(memorizeCount) => set({ memorizeCount })} />
      {mode === "recall" && (
        <CountSlider label="干扰数量" unit="个" value={params.distractors} min={2} max={5} onChange={(distractors) => set({ distractors })} />
      )}
      <CountSlider
        label="页数"
        unit="页"
        value={params.pages}
        min={1}
        max={10}
        caption={{ perPage: 1, unit: "页练习" }}
        onChange={(pages) => set({ pages })}
      />
      <DecorateToggle checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export function PictureMemoryPreview({ params, page }: PreviewProps<PictureMemoryParams>) {
  return <PdfPreview code="picture-memory" generatePdf={generatePictureMemoryPdf} params={params} page={page} />;
}

export const pictureMemoryGenerator: Generator<PictureMemoryParams> = {
  code: "picture-memory",
  title: "看图记忆",
  defaultParams: pictureMemoryDefaults,
  ParamsPanel: PictureMemoryParamsPanel,
  Preview: PictureMemoryPreview,
  getPageCount: pictureMemoryPageCount,
  generatePdf: pictureMemoryPdf.generatePdf,
  answerKey: "withAnswer",
};
