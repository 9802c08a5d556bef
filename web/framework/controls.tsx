import clsx from "clsx";
import type { ReactNode } from "react";
import { PageCountCaption } from "./PageCountCaption";

// The four controls every parameter panel is built from.

export function PanelStack({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-5">{children}</div>;
}

export function SectionLabel({ children }: { children: ReactNode }) {
  return <div className="mb-2 text-xs font-medium text-[#6B7280]">{children}</div>;
}

export interface ChipOption<V> {
  value: V;
  label: ReactNode;
  sub?: ReactNode;
}

const gridCols: Record<number, string> = { 2: "grid-cols-2", 3: "grid-cols-3", 4: "grid-cols-4", 5: "grid-cols-5" };

export function OptionChips<V extends string | number | boolean>(props: {
  options: readonly ChipOption<V>[];
  value: V;
  onSelect: (value: V) => void;
  columns?: 2 | 3 | 4 | 5;
}) {
  return (
    <div className={clsx("grid gap-2", gridCols[props.columns ?? 2])}>
      {props.options.map((o) => {
        const chosen = o.value === props.value;
        return (
          <button
            key={String(o.value)}
            type="button"
            aria-pressed={chosen}
            onClick={() => props.onSelect(o.value)}
            className={clsx(
              "rounded-md border py-2 text-xs transition-colors",
              chosen
                ? "border-[#3B82F6] bg-[#EFF6FF] font-semibold text-[#3B82F6]"
                : "border-[#E5E7EB] text-[#1F2937] hover:bg-[#F3F4F6]",
            )}
          >
            <div>{o.label}</div>
            {o.sub !== undefined && <div className="mt-0.5 text-[10px] opacity-70">{o.sub}</div>}
          </button>
        );
      })}
    </div>
  );
}

export function ToggleSwitch(props: { title: string; hint?: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex cursor-pointer items-center justify-between gap-3">
      <span className="flex flex-col">
        <span className="text-sm font-medium text-[#1F2937]">{props.title}</span>
        {props.hint && <span className="text-xs text-[#9CA3AF]">{props.hint}</span>}
      </span>
      <span className="relative inline-block h-5 w-9 shrink-0">
        <input
          type="checkbox"
          className="peer sr-only"
          checked={props.checked}
          onChange={(e) => props.onChange(e.target.checked)}
        />
        <span className="absolute inset-0 rounded-full bg-[#E5E7EB] transition-colors peer-checked:bg-[#3B82F6]" />
        <span className="absolute left-[2px] top-[2px] h-4 w-4 rounded-full bg-white shadow transition-all peer-checked:left-[18px]" />
      </span>
    </label>
  );
}

export function CountSlider(props: {
  label?: string;
  unit?: string;
  value: number;
  min?: number;
  max: number;
  showMax?: boolean;
  onChange: (value: number) => void;
  caption?: { perPage?: number; unit: string; total?: number } | null;
  ticks?: readonly string[];
  step?: number;
}) {
  const min = props.min ?? 1;
  const unit = props.unit ?? "页";
  const shown = Math.min(Math.max(props.value, min), props.max);
  return (
    <div>
      <div className="mb-1 flex items-center justify-between">
        <span className="text-xs font-medium text-[#6B7280]">{props.label ?? "页数"}</span>
        <span className="text-xs">
          <span className="font-semibold text-[#3B82F6]">
            {shown} {unit}
          </span>
          {props.showMax && (
            <span className="text-[#6B7280]">
              {" "}/ 最多 {props.max} {unit}
            </span>
          )}
        </span>
      </div>
      <input
        type="range"
        className="w-full accent-[#3B82F6]"
        min={min}
        max={props.max}
        step={props.step ?? 1}
        value={shown}
        onChange={(e) => props.onChange(Number(e.target.value))}
      />
      {props.ticks && (
        <div className="flex justify-between text-[10px] text-[#9CA3AF]">
          {props.ticks.map((t) => (
            <span key={t}>{t}</span>
          ))}
        </div>
      )}
      {props.caption && (
        <div className="mt-1.5">
          <PageCountCaption pages={shown} perPage={props.caption.perPage} unit={props.caption.unit} total={props.caption.total} />
        </div>
      )}
    </div>
  );
}
