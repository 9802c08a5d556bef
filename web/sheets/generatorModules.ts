// One generator's module, found by its code, for the document worker: the worker then loads what
// one sheet needs instead of all forty. A generator lives in `<group>/<camelCode>.tsx` and exports
// `<camelCode>Generator` (circle-target: cognition/circleTarget.tsx, circleTargetGenerator); a
// code whose module does not follow that comes from the whole registry.
import type { Generator } from "../framework/contract";

const modules = import.meta.glob<Record<string, unknown>>(["../generators/*/*.tsx", "!../generators/**/*.test.tsx"]);

const camel = (code: string) => code.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase());

/** The module path a code's generator is looked for at, or null when there is none. */
export function generatorModulePath(code: string): string | null {
  const file = `/${camel(code)}.tsx`;
  return Object.keys(modules).find((p) => p.endsWith(file)) ?? null;
}

/**
 * The registered generator of a code, loading only its own module when it can.
 * Example: `const gen = await loadGenerator("circle-target")`.
 */
export async function loadGenerator(code: string): Promise<Generator | null> {
  const path = generatorModulePath(code);
  if (path) {
    const found = (await modules[path]!())[`${camel(code)}Generator`] as Generator | undefined;
    if (found?.code === code) return found;
  }
  const { getGenerator } = await import("./registry");
  return getGenerator(code);
}
