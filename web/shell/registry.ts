// The generator registry, looked up at build time so the shell builds before the framework lands.
export interface GeneratorLike {
  code: string;
  title: string;
  defaultParams: Record<string, unknown>;
  getPageCount: (params: Record<string, unknown>) => number;
}

interface RegistryModule {
  hasGenerator?: (code: string) => boolean;
  getGenerator?: (code: string) => GeneratorLike | null;
}

const mods = import.meta.glob<RegistryModule>("../framework/registry.ts", { eager: true });
const registry: RegistryModule = Object.values(mods)[0] ?? {};

export function hasGenerator(code: string | null | undefined): boolean {
  return typeof code === "string" && !!registry.hasGenerator?.(code);
}

export function getGenerator(code: string | null | undefined): GeneratorLike | null {
  return typeof code === "string" ? (registry.getGenerator?.(code) ?? null) : null;
}
