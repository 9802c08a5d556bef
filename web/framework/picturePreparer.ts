// What a picture is prepared from and into, and where pictures are prepared now. The picture store
// asks here for the preparer and the pool sets it, so neither needs the other at load.

/** A picture's streams, ready to embed in any document. */
export interface EmbedCost {
  width: number;
  height: number;
  bitsPerComponent: number;
  /** Deflated RGB samples. */
  image: Uint8Array;
  /** Deflated alpha samples, when the picture has any. */
  mask: Uint8Array | null;
}

/** 8-bit RGBA pixels a sheet made itself (rows packed, top row first). */
export interface RgbaPixels {
  width: number;
  height: number;
  data: Uint8Array;
}

/** What a picture is prepared from: PNG bytes, or pixels a sheet made. */
export type PictureSource = Uint8Array | RgbaPixels;

/** Prepares one picture's streams, or says why it could not. */
export type Preparer = (source: PictureSource) => Promise<EmbedCost | Error>;
let preparer: Preparer | null = null;

/** Where pictures are prepared instead of here (a pool of picture workers); null prepares here. */
export function setPicturePreparer(prepare: Preparer | null): void {
  preparer = prepare;
}

/** The preparation that pictures go through now; null: prepared where they are asked for. */
export function picturePreparer(): Preparer | null {
  return preparer;
}

/** Whether pictures are prepared elsewhere, so asking early for many at once gains time. */
export function preparesInParallel(): boolean {
  return preparer !== null;
}
