import { CountSlider, OptionChips, SectionLabel, ToggleSwitch } from "../../framework/controls";
import type { NamedTopic } from "./colorTraceData";

// Panel pieces the craft sheets share: the topic chips, the page slider with its topic's limit,
// and the paper switch.

export function NamedTopicChips(props: { topics: readonly NamedTopic[]; value: string; onSelect: (topic: string) => void }) {
  return (
    <div>
      <SectionLabel>主题分类</SectionLabel>
      <OptionChips
        columns={3}
        value={props.value}
        onSelect={props.onSelect}
        options={[{ value: "random", label: "随机混合" }, ...props.topics.map((t) => ({ value: t.key, label: t.label }))]}
      />
    </div>
  );
}

export function NamedPageSlider(props: { topics: readonly NamedTopic[]; topic: string; count: number; max: number; onChange: (count: number) => void }) {
  const row = props.topics.find((t) => t.key === props.topic);
  return (
    <div>
      <CountSlider value={props.count} min={1} max={Math.max(1, props.max)} showMax onChange={props.onChange} />
      {row && (
        <div className="mt-1 text-xs text-[#9CA3AF]">
          「{row.label}」主题共 {new Set(row.pool.map((i) => i.slug)).size} 个素材，最多生成 {props.max} 页不重复。需要更多请切到「随机混合」。
        </div>
      )}
    </div>
  );
}

export function DecorateToggle({ checked, onChange }: { checked: boolean; onChange: (on: boolean) => void }) {
  return <ToggleSwitch title="奶油纸面" hint="关掉则用纯白底，更省墨" checked={checked} onChange={onChange} />;
}
