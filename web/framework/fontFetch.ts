// The CJK font's bytes, fetched once for the page's life; parsing them is fonts.ts's job.
export const cjkFontPath = "/fonts/cjk.ttf";

// One slot for the page's lifetime: undefined = not tried, null = failed, else the bytes.
let fontSlot: Uint8Array | null | undefined;
let pending: Promise<Uint8Array | null> | null = null;

export function loadCjkFont(): Promise<Uint8Array | null> {
  if (fontSlot !== undefined) return Promise.resolve(fontSlot);
  if (pending) return pending;
  pending = fetchFont().then((bytes) => {
    fontSlot = bytes;
    pending = null;
    return bytes;
  });
  return pending;
}

async function fetchFont(): Promise<Uint8Array | null> {
  try {
    console.log("[font] loading CJK font from", cjkFontPath);
    const reply = await fetch(cjkFontPath);
    if (!reply.ok) {
      console.warn("[font] CJK font not found at", cjkFontPath, "status=", reply.status);
      return null;
    }
    const bytes = new Uint8Array(await reply.arrayBuffer());
    console.log("[font] CJK font loaded, size=", bytes.byteLength);
    return bytes;
  } catch (err) {
    console.warn("[font] CJK font load failed", err);
    return null;
  }
}

/** Fills the font slot directly (Node runs have no page origin to fetch from). */
export function provideCjkFontBytes(bytes: Uint8Array | null): void {
  fontSlot = bytes;
  pending = null;
}

/** Back to "not yet tried". */
export function resetCjkFontSlot(): void {
  fontSlot = undefined;
  pending = null;
}
