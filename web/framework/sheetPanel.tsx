import type { ReactNode } from "react";
import { SectionLabel } from "./controls";
import { cutChildName } from "./childName";
import type { PresetRow } from "./presets";

// Panel pieces the worksheet generators share: the one-click preset list and the child's name field.

export type { PresetRow };

export function PresetButtons<P>(props: {
  presets: readonly PresetRow<P>[];
  params: P;
  isActive: (preset: PresetRow<P>, params: P) => boolean;
  onChange: (next: P) => void;
}) {
  return (
    <div>
      <SectionLabel>一键预设</SectionLabel>
      <div className="flex flex-col gap-2">
        {props.presets.map((preset) => {
          const active = props.isActive(preset, props.params);
          return (
            <button
              key={preset.key}
              type="button"
              onClick={() => props.onChange(preset.apply(props.params))}
              className={
                "w-full rounded-md border px-3 py-2 text-left " +
                (active ? "border-[#3B82F6] bg-blue-50" : "border-[#E5E7EB] hover:bg-[#F3F4F6]")
              }
            >
              <div className="flex items-center justify-between text-sm">
                <span className="font-semibold text-[#1F2937]">{preset.label}</span>
                <span className={active ? "text-xs text-[#3B82F6]" : "text-xs text-[#6B7280]"}>
                  {active ? "已选用 ✓" : "应用 →"}
                </span>
              </div>
              <div className="text-xs text-[#6B7280]">{preset.hint}</div>
            </button>
          );
        })}
      </div>
    </div>
  );
}

/** The optional name input; `hint` is shown under it (what the title will read). */
export function ChildNameField(props: { value: string; onChange: (name: string) => void; max?: number; hint?: ReactNode }) {
  return (
    <div>
      <SectionLabel>
        孩子姓名 <span className="text-[#9CA3AF]">（可选）</span>
      </SectionLabel>
      <input
        className="w-full rounded-md border border-[#E5E7EB] px-3 py-2 text-sm"
        value={props.value}
        placeholder="小荷"
        onChange={(e) => props.onChange(cutChildName(e.target.value, props.max))}
      />
      {props.hint !== undefined && <div className="mt-1 text-xs text-[#9CA3AF]">{props.hint}</div>}
    </div>
  );
}
