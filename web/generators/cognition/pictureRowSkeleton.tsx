import { countTopicKeys, countTopicLabels } from "../../framework/countTopics";
import { CountSlider, OptionChips, SectionLabel, ToggleSwitch } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";

// The panel pieces of the picture-row sheets; the page itself is drawn by pictureRowPage.
export * from "./pictureRowPage";

// ---------------------------------------------------------------------------
// Panel pieces

export function TopicChips({ value, onSelect }: { value: string; onSelect: (topic: string) => void }) {
  return (
    <div>
      <SectionLabel>主题</SectionLabel>
      <OptionChips
        columns={3}
        value={value}
        onSelect={onSelect}
        options={[{ value: "random", label: "随机混合" }, ...countTopicKeys.map((k) => ({ value: k, label: countTopicLabels[k]! }))]}
      />
    </div>
  );
}

export function NumberChips(props: {
  label: string;
  value: number;
  values: readonly number[];
  text: (n: number) => string;
  columns?: 2 | 3;
  onSelect: (n: number) => void;
}) {
  return (
    <div>
      <SectionLabel>{props.label}</SectionLabel>
      <OptionChips
        columns={props.columns ?? 3}
        value={props.value}
        onSelect={props.onSelect}
        options={props.values.map((n) => ({ value: n, label: props.text(n) }))}
      />
    </div>
  );
}

/**
 * The page slider with its caption. Where the document makes its stored count of pages even
 * above the slider's end, `pages` is that count, and the caption says it rather than the slider.
 */
export function PageCountSlider(props: { count: number; limit: number; perPage: number; unit: string; pages?: number; onChange: (count: number) => void }) {
  const slider = (
    <CountSlider
      value={props.count}
      min={1}
      max={Math.max(1, props.limit)}
      showMax
      caption={props.pages === undefined ? { perPage: props.perPage, unit: props.unit } : null}
      onChange={props.onChange}
    />
  );
  if (props.pages === undefined) return slider;
  return (
    <div>
      {slider}
      <div className="mt-1.5">
        <PageCountCaption pages={props.pages} perPage={props.perPage} unit={props.unit} />
      </div>
    </div>
  );
}

export function DecorateToggle({ checked, onChange }: { checked: boolean; onChange: (on: boolean) => void }) {
  return <ToggleSwitch title="奶油纸面" hint="关掉则用纯白底，更省墨" checked={checked} onChange={onChange} />;
}

