import type { ParamsPanelProps } from "../../framework/contract";
import { CountSlider, OptionChips, PanelStack, SectionLabel } from "../../framework/controls";
import { sheetGenerator } from "../../framework/sheetRecord";
import { fittedGridSize, makeHexMaze, makePolarMaze, type MazeLayout } from "./mazeConstruction";
import { mazeDifficulties, mazePitch, mazeShapeLabels, mazeShapes, type MazeDifficulty, type MazeShape } from "./mazeData";
import { CreamPaperSwitch } from "../../framework/panelSections";
import {
  type MazeParams,
  mazeDefaults,
  mazeCountRange,
  difficultyKeys,
  normalizeMazeParams,
  AREA_WIDTH,
  AREA_HEIGHT,
  LABEL_BAND,
  mazePdf,
} from "./mazePdf";

export * from "./mazePdf";

// ---------------------------------------------------------------------------
// 4. Panel, preview, record

const layoutHints: Record<string, string> = {
  mixed: "每页布局都变化",
  single: "一页一个大迷宫",
  duo: "一页 2 个小迷宫",
  quad: "一页 4 个小迷宫",
};
const topologyHints: Record<string, string> = { mixed: "每页拓扑都变化", square: "经典方格", hex: "六边形蜂窝", polar: "同心圆环" };
const algorithmHints: Record<string, string> = {
  mixed: "4 种算法随机切",
  dfs: "蜿蜒长路径",
  prim: "短分支多",
  wilson: "均匀无偏",
  kruskal: "房间感强",
};

/** The hint beside the wall section; hexagons and rings always carve depth-first. */
export function mazeAlgorithmHint(params: Pick<MazeParams, "topology" | "algorithm">): string {
  const topology = params.topology ?? "square";
  if (topology !== "square" && topology !== "mixed") return "六边形 / 圆形拓扑下固定 DFS";
  return algorithmHints[params.algorithm ?? "dfs"] ?? "";
}

function HintedLabel({ label, hint }: { label: string; hint: string }) {
  return (
    <SectionLabel>
      {label} <span className="ml-1 text-[10px] text-[#9CA3AF]">{hint}</span>
    </SectionLabel>
  );
}

const layoutBoxes: Readonly<Record<MazeLayout, readonly [number, number]>> = {
  single: [AREA_WIDTH, AREA_HEIGHT],
  duo: [475, 268 - LABEL_BAND],
  quad: [229.5, 268 - LABEL_BAND],
};

/**
 * What the difficulty chip says the sheet prints: the cells of a hexagonal or ring maze, or the
 * grid of the square-cell mazes in the boxes the layout can give ("5×6–11×13" when mixed).
 */
export function mazeSizeNote(params: Pick<MazeParams, "layout" | "topology" | "shape">, difficulty: MazeDifficulty): string {
  const topology = params.topology ?? "square";
  if (topology === "hex") return `${makeHexMaze(1, { difficulty }).hexes.length} 格`;
  if (topology === "polar") return `${Object.keys(makePolarMaze(1, { difficulty }).cells).length} 格`;
  const layout = params.layout ?? "single";
  const layouts: MazeLayout[] = layout === "single" || layout === "duo" || layout === "quad" ? [layout] : ["quad", "duo", "single"];
  const shape = mazeShapes.includes(params.shape as MazeShape) ? params.shape : "square";
  const sizes = layouts
    .map((l) => fittedGridSize(shape, mazePitch[difficulty], ...layoutBoxes[l]))
    .sort((a, b) => a[0] * a[1] - b[0] * b[1]);
  const label = ([w, h]: [number, number]) => `${w}×${h}`;
  const first = label(sizes[0]!);
  const last = label(sizes[sizes.length - 1]!);
  return first === last ? first : `${first}–${last}`;
}

export function MazeParamsPanel({ params, onChange }: ParamsPanelProps<MazeParams>) {
  const set = (patch: Partial<MazeParams>) => onChange({ ...params, ...patch });
  const layout = params.layout ?? "single";
  const topology = params.topology ?? "square";
  const algorithm = params.algorithm ?? "dfs";
  return (
    <PanelStack>
      <div>
        <SectionLabel>难度</SectionLabel>
        <OptionChips
          columns={3}
          value={params.difficulty}
          onSelect={(difficulty) => set({ difficulty })}
          options={difficultyKeys.map((d) => ({
            value: d as string,
            label: mazeDifficulties[d].label,
            sub: mazeSizeNote(params, d),
          }))}
        />
      </div>
      <div>
        <SectionLabel>形状</SectionLabel>
        {/* The mixed choice stands out with a heavier border. */}
        <div className="[&_button:first-child]:border-2">
          <OptionChips
            columns={3}
            value={params.shape}
            onSelect={(shape) => set({ shape })}
            options={[
              { value: "random", label: "随机混合" },
              ...mazeShapes.map((s) => ({ value: s as string, label: mazeShapeLabels[s] })),
            ]}
          />
        </div>
      </div>
      <div>
        <HintedLabel label="每页布局" hint={layoutHints[layout] ?? ""} />
        <OptionChips
          columns={4}
          value={layout}
          onSelect={(v) => set({ layout: v })}
          options={[
            { value: "mixed", label: "混合" },
            { value: "single", label: "1 关" },
            { value: "duo", label: "2 关" },
            { value: "quad", label: "4 关" },
          ]}
        />
      </div>
      <div>
        <HintedLabel label="网格形态" hint={topologyHints[topology] ?? ""} />
        <OptionChips
          columns={4}
          value={topology}
          onSelect={(v) => set({ topology: v })}
          options={[
            { value: "mixed", label: "混合" },
            { value: "square", label: "方格" },
            { value: "hex", label: "六边形" },
            { value: "polar", label: "圆形" },
          ]}
        />
      </div>
      <div>
        <HintedLabel label="墙的走法" hint={mazeAlgorithmHint(params)} />
        <OptionChips
          columns={5}
          value={algorithm}
          onSelect={(v) => set({ algorithm: v })}
          options={[
            { value: "mixed", label: "混合" },
            { value: "dfs", label: "长走廊" },
            { value: "prim", label: "多分支" },
            { value: "wilson", label: "均匀" },
            { value: "kruskal", label: "房间感" },
          ]}
        />
      </div>
      <CountSlider label="页数" value={params.count} min={mazeCountRange[0]} max={mazeCountRange[1]} onChange={(count) => set({ count })} />
      <CreamPaperSwitch checked={params.decorate} onChange={(decorate) => set({ decorate })} />
    </PanelStack>
  );
}

export const mazeGenerator = sheetGenerator<MazeParams>({
  code: "maze",
  title: "趣味迷宫",
  defaultParams: mazeDefaults,
  ParamsPanel: MazeParamsPanel,
  getPageCount: (params) => Math.max(1, normalizeMazeParams(params).count),
  generatePdf: mazePdf.generatePdf,
  answerKey: "withSolution",
});
