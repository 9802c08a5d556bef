import { useState } from "react";
import clsx from "clsx";
import type { ParamsPanelProps } from "../../framework/contract";
import { PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import {
  type PoemParams,
  poemDefaults,
  poemTable,
  poemDynasties,
  gradeLabel,
  findPoem,
  poemsOfDynasty,
  poemDisplayTitle,
  poemPageCount,
  poem75Pdf,
} from "./poem75Pdf";

export * from "./poem75Pdf";

// ---------------------------------------------------------------------------
// 3. Panel, preview, record

const chip = (chosen: boolean) =>
  clsx("rounded-md border px-2 py-1.5 text-xs", chosen ? "border-[#3B82F6] bg-[#EFF6FF] font-semibold text-[#3B82F6]" : "border-[#E5E7EB] text-[#1F2937] hover:bg-[#F3F4F6]");

export function PoemParamsPanel({ params, onChange }: ParamsPanelProps<PoemParams>) {
  const [dynasty, setDynasty] = useState<string>("all");
  const [grade, setGrade] = useState<number | "all">("all");
  const shown = poemsOfDynasty(dynasty).filter((p) => grade === "all" || p.grade === grade);
  const chosen = findPoem(params.slug);
  const byDynasty = (d: string) => poemTable.filter((p) => p.dynasty === d).length;
  const byGrade = (g: number) => poemTable.filter((p) => p.grade === g).length;
  return (
    <PanelStack>
      <div>
        <SectionLabel>朝代</SectionLabel>
        <div className="flex flex-wrap gap-1.5">
          <button type="button" aria-pressed={dynasty === "all"} className={chip(dynasty === "all")} onClick={() => setDynasty("all")}>
            全部 <span className="text-[10px] opacity-70">{poemTable.length}</span>
          </button>
          {poemDynasties.map((d) => (
            <button key={d} type="button" aria-pressed={dynasty === d} className={chip(dynasty === d)} onClick={() => setDynasty(d)}>
              {d} <span className="text-[10px] opacity-70">{byDynasty(d)}</span>
            </button>
          ))}
        </div>
      </div>
      <div>
        <SectionLabel>建议年级</SectionLabel>
        <div className="grid grid-cols-7 gap-1">
          <button type="button" aria-pressed={grade === "all"} className={chip(grade === "all")} onClick={() => setGrade("all")}>
            全部
          </button>
          {[1, 2, 3, 4, 5, 6].map((g) => (
            <button key={g} type="button" aria-pressed={grade === g} className={chip(grade === g)} onClick={() => setGrade(g)}>
              <div>{g}年</div>
              <div className="text-[10px] opacity-70">{byGrade(g)}</div>
            </button>
          ))}
        </div>
      </div>
      <div>
        <div className="mb-2 flex items-center justify-between text-xs">
          <span className="font-medium text-[#6B7280]">选一首</span>
          <span className="text-[#9CA3AF]">共 {shown.length} 首</span>
        </div>
        {shown.length === 0 ? (
          <div className="py-4 text-center text-xs text-[#9CA3AF]">该筛选下没有诗</div>
        ) : (
          <div className="grid max-h-[280px] grid-cols-3 gap-1.5 overflow-y-auto">
            {shown.map((p) => (
              <button
                key={p.slug}
                type="button"
                aria-pressed={p.slug === params.slug}
                title={`${poemDisplayTitle(p)} · ${p.author}（${p.dynasty}）· ${gradeLabel(p.grade)}`}
                className={clsx(chip(p.slug === params.slug), "min-w-0 text-left")}
                onClick={() => onChange({ ...params, slug: p.slug })}
              >
                <div className="truncate">{poemDisplayTitle(p)}</div>
                <div className="truncate text-[10px] opacity-70">{p.author}</div>
              </button>
            ))}
          </div>
        )}
      </div>
      {chosen && (
        <div className="rounded-md border border-[#E5E7EB] bg-[#FFFBF2] p-3 text-sm" data-testid="poem-box">
          <div className="font-semibold text-[#1F2937]">{poemDisplayTitle(chosen)}</div>
          <div className="mb-2 text-xs text-[#6B7280]">
            {chosen.author}（{chosen.dynasty}）· {gradeLabel(chosen.grade)}
          </div>
          {chosen.lines.map((line, k) => (
            <div key={k}>{line}</div>
          ))}
        </div>
      )}
    </PanelStack>
  );
}

export const poem75Generator = sheetGenerator<PoemParams>({
  code: "poem-75",
  title: "古诗 75 首",
  defaultParams: poemDefaults,
  ParamsPanel: PoemParamsPanel,
  getPageCount: poemPageCount,
  generatePdf: poem75Pdf.generatePdf,
});
