// What the output functions take from the generator framework.
import type { ComponentType } from "react";
import type { Generator, GeneratorParams } from "../framework/contract";

export type { GenerateOptions, Generator, GeneratorParams, Personalization } from "../framework/contract";

export interface PdfToImagesOptions {
  scale?: number;
  onProgress?: (page: number, pageCount: number) => void;
}

interface FrameworkExports {
  getGenerator?: (code: string) => Generator<GeneratorParams> | null;
  pdfToImages?: (bytes: Uint8Array, options?: PdfToImagesOptions) => Promise<Uint8Array[]>;
  loadCjkFont?: () => Promise<Uint8Array | ArrayBuffer | null>;
  PdfPreview?: ComponentType<unknown>;
}

// Looked up by name so the output builds while the framework modules are still landing.
const mods = import.meta.glob<FrameworkExports>(["../framework/*.ts", "../framework/*.tsx", "!../framework/*.test.*"], {
  eager: true,
});
function find<K extends keyof FrameworkExports>(name: K): FrameworkExports[K] {
  for (const mod of Object.values(mods)) if (mod[name]) return mod[name];
  return undefined;
}

export function getGenerator(code: string): Generator<GeneratorParams> | null {
  return find("getGenerator")?.(code) ?? null;
}

export function pdfToImages(bytes: Uint8Array, options: PdfToImagesOptions = {}): Promise<Uint8Array[]> {
  const fn = find("pdfToImages");
  return fn ? fn(bytes, options) : Promise.reject(new Error("pdfToImages unavailable"));
}

export async function loadCjkFont(): Promise<Uint8Array | ArrayBuffer | null> {
  return (await find("loadCjkFont")?.()) ?? null;
}
