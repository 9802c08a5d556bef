import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type SchulteMode,
  type SchulteParams,
  schulteDefaults,
  schulteSizes,
  schultePerPageChoices,
  schultePagesRange,
  normalizeSchulteParams,
  schultePageCount,
  schultePdf,
} from "./schultePdf";

export * from "./schultePdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

export function SchulteParamsPanel({ params, onChange }: ParamsPanelProps<SchulteParams>) {
  const set = (patch: Partial<SchulteParams>) => onChange({ ...params, ...patch });
  const p = normalizeSchulteParams(params);
  return (
    <PanelStack>
      <div>
        <SectionLabel>方格大小</SectionLabel>
        <OptionChips
          columns={2}
          value={p.size}
          onSelect={(size) => set({ size })}
          options={schulteSizes.map((n) => ({ value: n as number, label: `${n}×${n} (1-${n * n})` }))}
        />
      </div>
      <div>
        <SectionLabel>模式</SectionLabel>
        <OptionChips
          columns={2}
          value={p.mode}
          onSelect={(mode) => set({ mode })}
          options={[
            { value: "number" as SchulteMode, label: "经典数字" },
            { value: "color" as SchulteMode, label: "抗干扰彩色" },
          ]}
        />
        {p.mode === "color" && (
          <div className="mt-2 text-xs text-[#6B7280]">底色只是干扰，任务不变：依然按 1→{p.size * p.size} 顺序找。</div>
        )}
      </div>
      <div>
        <SectionLabel>每页组数</SectionLabel>
        <OptionChips
          columns={3}
          value={p.perPage}
          onSelect={(perPage) => set({ perPage })}
          options={schultePerPageChoices.map((k) => ({ value: k as number, label: `${k} 组` }))}
        />
      </div>
      <CountSlider
        value={p.pages}
        min={schultePagesRange[0]}
        max={schultePagesRange[1]}
        onChange={(pages) => set({ pages })}
        caption={{ perPage: p.perPage, unit: "组" }}
      />
      <CreamPaperSwitch checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const schulteGenerator = sheetGenerator<SchulteParams>({
  code: "schulte",
  title: "舒尔特方格",
  defaultParams: schulteDefaults,
  ParamsPanel: SchulteParamsPanel,
  getPageCount: schultePageCount,
  generatePdf: schultePdf.generatePdf,
});
