import { makePng } from "../../framework/nodeSupport";
import { imageCache, setImageFetch } from "../../framework/pictures";

// Picture requests of the craft sheets' tests: every URL answered by a function of its path.

export interface FakePack {
  fetched: string[];
  /** File stems answered with 404. */
  missing: Set<string>;
}

/** A 32 × 32 picture: an opaque disc of two colours on a transparent ground. */
export const discPng = makePng(32, 32, (x, y) => {
  const d = Math.hypot(x - 15.5, y - 15.5);
  if (d > 12) return [0, 0, 0, 0];
  return x < 16 ? [220, 40, 40, 255] : [40, 80, 220, 255];
});

type Fetch = Parameters<typeof setImageFetch>[0];
const fetchOf = new WeakMap<FakePack, Fetch>();

export function servePack(answer: (path: string) => Uint8Array | string | null = () => discPng): FakePack {
  const pack: FakePack = { fetched: [], missing: new Set() };
  const serve: Fetch = async (input) => {
    const url = String(input);
    pack.fetched.push(url);
    const path = new URL(url).pathname;
    const stem = path.split("/").pop()!.replace(/\.(png|svg)$/, "");
    const body = pack.missing.has(stem) ? null : answer(path);
    if (body === null) return new Response(null, { status: 404 });
    return new Response(body as BodyInit, { status: 200 });
  };
  fetchOf.set(pack, serve);
  setImageFetch(serve);
  return pack;
}

/** Empties the picture cache and the pack's lists, and answers from this pack again: another group's
 *  pack, or its clean-up, may have run since this one was served. */
export function resetPack(pack: FakePack): void {
  setImageFetch(fetchOf.get(pack)!);
  imageCache.clear();
  pack.fetched.length = 0;
  pack.missing.clear();
}
