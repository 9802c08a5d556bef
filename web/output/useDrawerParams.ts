// The drawer's params and the page shown: a fresh seed for a new template, a history entry's
// params as they were, a new set on request, and a page that never passes the last.
import { useState } from "react";
import { newSeed } from "../framework/random";
import { withNewSeed } from "./drawerHelpers";
import type { Generator, GeneratorParams } from "./framework";

type Params = GeneratorParams;
interface ParamsState {
  code: string;
  params: Params;
}

function pageCountOf(generator: Generator | null, params: Params | null): number {
  if (!generator || !params) return 1;
  try {
    const n = generator.getPageCount(params);
    return Number.isFinite(n) ? Math.max(1, Math.floor(n)) : 1;
  } catch {
    return 1;
  }
}

function startParams(generator: Generator, initial?: Record<string, unknown>): Params {
  return (initial as Params | undefined) ?? withNewSeed({ ...generator.defaultParams } as Params);
}

export function useDrawerParams(generator: Generator | null, initialParams?: Record<string, unknown>) {
  const [state, setState] = useState<ParamsState | null>(() =>
    generator ? { code: generator.code, params: startParams(generator, initialParams) } : null,
  );
  const [page, setPage] = useState(1);

  // Another template in the same drawer: start over from its defaults.
  if (generator && state?.code !== generator.code) {
    setState({ code: generator.code, params: state ? withNewSeed({ ...generator.defaultParams } as Params) : startParams(generator, initialParams) });
    setPage(1);
  }
  const params = generator && state?.code === generator.code ? state.params : null;
  const pageCount = pageCountOf(generator, params);
  if (page > pageCount) setPage(pageCount);

  const setParams = (next: Params) => {
    if (generator) setState({ code: generator.code, params: next });
  };
  const rollSeed = () => {
    if (!generator || !params) return;
    const seed = newSeed();
    setState({ code: generator.code, params: { ...params, seed } });
    console.info(`[drawer] roll_seed code=${generator.code} seed=${seed}`);
    setPage(1);
  };
  return { params, page: Math.min(page, pageCount), pageCount, setPage, setParams, rollSeed };
}
