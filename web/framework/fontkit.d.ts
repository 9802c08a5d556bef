// fontkit 2 ships without types; only what the adapter touches is declared.
declare module "fontkit" {
  export interface FontkitSubset {
    includeGlyph(glyph: unknown): number;
    encode(): Uint8Array;
  }
  export interface FontkitFont {
    createSubset(): FontkitSubset;
    layout(text: string, ...more: unknown[]): unknown;
  }
  export function create(buffer: Uint8Array, postscriptName?: string): FontkitFont;
}
