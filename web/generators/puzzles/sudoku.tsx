import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { sudokuDifficulties, sudokuSizeLabels, type SudokuDifficulty } from "./sudokuData";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type SudokuParams,
  sudokuDefaults,
  sudokuMaxPuzzles,
  sudokuSizes,
  sudokuPerPageChoices,
  normalizeSudokuParams,
  sudokuPageCount,
  sudokuGivens,
  sudokuLayoutHint,
  sudokuPdf,
} from "./sudokuPdf";

export * from "./sudokuPdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

const perPageSubs: Readonly<Record<number, string>> = { 1: "大格清晰", 2: "纵向叠放", 4: "2×2 排版" };

export function SudokuParamsPanel({ params, onChange }: ParamsPanelProps<SudokuParams>) {
  const p = normalizeSudokuParams(params);
  const set = (patch: Partial<SudokuParams>) => onChange({ ...params, ...patch });
  const pages = sudokuPageCount(p);
  return (
    <PanelStack>
      <div>
        <SectionLabel>规格</SectionLabel>
        <OptionChips
          columns={3}
          value={p.size}
          onSelect={(size) => set({ size })}
          options={sudokuSizes.map((n) => ({
            value: n as number,
            label: `${n}×${n}`,
            sub: `${sudokuSizeLabels[n]!.sub} · ${sudokuSizeLabels[n]!.minAge}`,
          }))}
        />
      </div>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={3}
          value={p.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={(Object.keys(sudokuDifficulties) as SudokuDifficulty[]).map((d) => ({
            value: d,
            label: sudokuDifficulties[d].label,
            sub: `留${sudokuGivens(p.size, d)}格`,
          }))}
        />
      </div>
      <CountSlider
        value={pages}
        min={1}
        max={Math.max(1, Math.ceil(sudokuMaxPuzzles / p.perPage))}
        onChange={(v) => set({ count: Math.min(v * p.perPage, sudokuMaxPuzzles) })}
        caption={{ perPage: p.perPage, unit: "题", total: p.count }}
      />
      <div>
        <SectionLabel>每页题数</SectionLabel>
        <OptionChips
          columns={3}
          value={p.perPage}
          onSelect={(perPage) => set({ perPage })}
          options={sudokuPerPageChoices.map((k) => ({ value: k as number, label: `${k} 题/页`, sub: perPageSubs[k] }))}
        />
        <div className="mt-2 text-xs text-[#6B7280]">{sudokuLayoutHint(p.size, p.perPage)}</div>
      </div>
      <CreamPaperSwitch checked={p.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const sudokuGenerator = sheetGenerator<SudokuParams>({
  code: "sudoku",
  title: "儿童数独",
  defaultParams: sudokuDefaults,
  ParamsPanel: SudokuParamsPanel,
  getPageCount: sudokuPageCount,
  generatePdf: sudokuPdf.generatePdf,
  answerKey: "withAnswer",
});
