import { OptionChips, SectionLabel } from "../../framework/controls";

// The panel piece of the sheets with topic tables of their own; their page is drawn by themedPage.

/** "随机混合" and one chip per topic of the sheet's own table. */
export function OwnTopicChips(props: { value: string; topics: readonly { key: string; label: string }[]; onSelect: (topic: string) => void }) {
  return (
    <div>
      <SectionLabel>主题</SectionLabel>
      <OptionChips
        columns={3}
        value={props.value}
        onSelect={props.onSelect}
        options={[{ value: "random", label: "随机混合" }, ...props.topics.map((t) => ({ value: t.key, label: t.label }))]}
      />
    </div>
  );
}
