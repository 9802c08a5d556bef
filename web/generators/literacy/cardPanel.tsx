import clsx from "clsx";
import type { ReactNode } from "react";
import { CaptionedSlider } from "../../framework/panelSections";

// Panel pieces of the card sheets beyond the shared controls: a chip grid of any width, the
// full-width "all" chip above it, and the card-count slider.

function chipClass(chosen: boolean): string {
  return clsx(
    "rounded-md border py-2 text-xs transition-colors",
    chosen ? "border-[#3B82F6] bg-[#EFF6FF] font-semibold text-[#3B82F6]" : "border-[#E5E7EB] text-[#1F2937] hover:bg-[#F3F4F6]",
  );
}

export function WideChip(props: { chosen: boolean; onSelect: () => void; children: ReactNode }) {
  return (
    <button type="button" aria-pressed={props.chosen} onClick={props.onSelect} className={clsx("mb-2 w-full", chipClass(props.chosen))}>
      {props.children}
    </button>
  );
}

export function ChipGrid<V extends string>(props: {
  options: readonly { value: V; label: ReactNode; sub?: ReactNode }[];
  value: V;
  columns: number;
  onSelect: (value: V) => void;
}) {
  return (
    <div className="grid gap-1.5" style={{ gridTemplateColumns: `repeat(${props.columns}, minmax(0, 1fr))` }}>
      {props.options.map((o) => (
        <button key={o.value} type="button" aria-pressed={o.value === props.value} onClick={() => props.onSelect(o.value)} className={chipClass(o.value === props.value)}>
          <div>{o.label}</div>
          {o.sub !== undefined && <div className="mt-0.5 text-[10px] opacity-70">{o.sub}</div>}
        </button>
      ))}
    </div>
  );
}

/** How many cards, chosen a page at a time and never more than the choice holds, with a note under the caption. */
export function CardCountSlider(props: { pages: number; perPage: number; count: number; available: number; onCount: (count: number) => void; children: ReactNode }) {
  const { pages, perPage, available } = props;
  return (
    <CaptionedSlider
      slider={{ value: pages, max: Math.max(1, Math.ceil(available / perPage)), showMax: true, onChange: (p) => props.onCount(Math.min(p * perPage, available)) }}
      caption={{ pages, perPage, unit: "卡", total: props.count }}
    >
      <div className="mt-1 text-xs text-[#6B7280]">{props.children}</div>
    </CaptionedSlider>
  );
}
