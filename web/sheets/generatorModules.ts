// One sheet's builder, found by its code, for the document worker: the worker then loads what one
// document needs instead of all forty sheets and the page's UI. A sheet's builder lives in
// `<group>/<camelCode>Pdf.ts` and exports `<camelCode>Pdf` (circle-target: cognition/circleTargetPdf.ts,
// circleTargetPdf), beside its record `<group>/<camelCode>.tsx` exporting `<camelCode>Generator`.
import type { SheetBuilder } from "../framework/contract";

const builderModules = import.meta.glob<Record<string, unknown>>("../generators/*/*Pdf.ts");

const camel = (code: string) => code.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase());

/** The module path a code's builder is looked for at, or null when there is none. */
export function builderModulePath(code: string): string | null {
  const file = `/${camel(code)}Pdf.ts`;
  return Object.keys(builderModules).find((p) => p.endsWith(file)) ?? null;
}

/**
 * What builds a code's document: its builder module alone; null for a code with none.
 * Example: `const bytes = await (await loadBuilder("maze"))!.generatePdf(params)`.
 */
export async function loadBuilder(code: string): Promise<SheetBuilder | null> {
  const path = builderModulePath(code);
  if (!path) return null;
  const found = (await builderModules[path]!())[`${camel(code)}Pdf`] as SheetBuilder | undefined;
  return found?.code === code ? found : null;
}

/** Loads every builder module, so that a later document finds its builder at hand. */
export async function loadEveryBuilder(): Promise<void> {
  await Promise.all(Object.values(builderModules).map((load) => load()));
}
