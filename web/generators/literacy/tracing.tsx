import { useEffect, useState } from "react";
import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { PageCountCaption } from "../../framework/PageCountCaption";
import { sheetGenerator } from "../../framework/sheetRecord";
import { knownTextCoverage, loadCjkCoverage } from "./fontCoverage";
import { tracingPhraseGroups } from "./tracingData";
import {
  type TracingParams,
  tracingDefaults,
  tracingPresetLabels,
  presetOrder,
  tracingRowsRange,
  tracingLinesRange,
  tracingColsRange,
  tracingMaxPages,
  normalizeTracingParams,
  tracingChars,
  tracingSelection,
  tracingPageCount,
  tracingPdf,
} from "./tracingPdf";

export * from "./tracingPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

function useCjkCoverage(): ReadonlySet<number> | null {
  const [coverage, setCoverage] = useState(knownTextCoverage);
  useEffect(() => {
    let live = true;
    void loadCjkCoverage().then(() => live && setCoverage(knownTextCoverage()));
    return () => {
      live = false;
    };
  }, []);
  return coverage;
}

export function TracingParamsPanel({ params: raw, onChange }: ParamsPanelProps<TracingParams>) {
  const params = normalizeTracingParams(raw);
  const set = (patch: Partial<TracingParams>) => onChange({ ...raw, ...patch });
  const coverage = useCjkCoverage();
  const selection = tracingSelection(params, coverage);
  const count = tracingChars(params).length;
  const pages = tracingPageCount(params, coverage);
  return (
    <PanelStack>
      <div>
        <SectionLabel>字符集</SectionLabel>
        <OptionChips
          columns={2}
          value={params.preset}
          onSelect={(preset) => set({ preset })}
          options={presetOrder.map((p) => ({ value: p, label: tracingPresetLabels[p] }))}
        />
      </div>
      {params.preset === "custom" ? (
        <div>
          <SectionLabel>自定义字符（每行 1 字）</SectionLabel>
          <textarea
            className="w-full rounded-md border border-[#E5E7EB] px-3 py-2 text-sm"
            rows={2}
            value={params.customChars}
            placeholder="例如：妈妈我爱你"
            onChange={(e) => set({ customChars: e.target.value })}
          />
          <div className="mt-1 text-xs text-[#6B7280]">共 {count} 个字符</div>
          {selection.missing.length > 0 && (
            <div className="mt-1 text-xs text-[#B45309]" data-testid="tracing-missing">
              字体里没有这些字，不会印出：{selection.missing.slice(0, 12).join(" ")}
              {selection.missing.length > 12 ? ` 等 ${selection.missing.length} 个` : ""}
            </div>
          )}
          {selection.overflow > 0 && (
            <div className="mt-1 text-xs text-[#B45309]" data-testid="tracing-overflow">
              最多 {tracingMaxPages} 页（{tracingMaxPages * params.rows} 字），后面 {selection.overflow} 个字不排
            </div>
          )}
          <div className="mt-3 text-xs font-medium text-[#6B7280]">快捷短语</div>
          {tracingPhraseGroups.map((group) => (
            <div key={group.label} className="mt-2">
              <div className="mb-1 text-[11px] text-[#9CA3AF]">{group.label}</div>
              <div className="flex flex-wrap gap-1.5">
                {group.phrases.map((phrase) => {
                  const chosen = params.customChars === phrase;
                  return (
                    <button
                      key={phrase}
                      type="button"
                      aria-pressed={chosen}
                      title={`${phrase}（${[...phrase].length} 字）`}
                      onClick={() => set({ customChars: phrase })}
                      className={
                        "rounded-md border px-2 py-1 text-xs " +
                        (chosen ? "border-[#3B82F6] bg-[#EFF6FF] font-semibold text-[#3B82F6]" : "border-[#E5E7EB] text-[#1F2937] hover:bg-[#F3F4F6]")
                      }
                    >
                      {phrase}
                    </button>
                  );
                })}
              </div>
            </div>
          ))}
        </div>
      ) : (
        <PageCountCaption pages={pages} perPage={params.rows} unit="字" />
      )}
      <div className="grid grid-cols-3 gap-3">
        <CountSlider label="每页字数" unit="" value={params.rows} min={tracingRowsRange[0]} max={tracingRowsRange[1]} onChange={(rows) => set({ rows })} />
        <CountSlider
          label="每字行数"
          unit=""
          value={params.linesPerChar ?? 1}
          min={tracingLinesRange[0]}
          max={tracingLinesRange[1]}
          onChange={(linesPerChar) => set({ linesPerChar })}
        />
        <CountSlider label="每行格数" unit="" value={params.cols} min={tracingColsRange[0]} max={tracingColsRange[1]} onChange={(cols) => set({ cols })} />
      </div>
    </PanelStack>
  );
}

export const tracingGenerator = sheetGenerator<TracingParams>({
  code: "tracing",
  title: "描红字帖",
  defaultParams: tracingDefaults,
  ParamsPanel: TracingParamsPanel,
  getPageCount: (params) => tracingPageCount(params),
  generatePdf: tracingPdf.generatePdf,
});
