import { newSeed } from "../framework/random";

export type DrawerAction = "export" | "export-image" | "print";

type Params = Record<string, unknown>;

function isRecord(value: unknown): value is Params {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

export function hasSeed(params: unknown): boolean {
  return isRecord(params) && typeof params.seed === "number";
}

export function withNewSeed<P>(params: P, seed: () => number = newSeed): P {
  if (isRecord(params) && "seed" in params) return { ...params, seed: seed() } as P;
  return params;
}

export function withAnswerKey<P>(generator: { answerKey?: string } | null | undefined, params: P): P {
  const key = generator?.answerKey;
  if (key && isRecord(params)) return { ...params, [key]: true } as P;
  return params;
}

export function localDateString(now: Date = new Date()): string {
  const y = String(now.getFullYear()).padStart(4, "0");
  const m = String(now.getMonth() + 1).padStart(2, "0");
  const d = String(now.getDate()).padStart(2, "0");
  return `${y}-${m}-${d}`;
}

// Resolves once the browser has had a frame to paint what was just rendered.
export function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(resolve, 0));
    else setTimeout(resolve, 0);
  });
}
