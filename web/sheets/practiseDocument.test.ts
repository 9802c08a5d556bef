// The worker's practice document, checked against a real sheet: practising first leaves every
// later document its bytes.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { provideCjkFontBytes, resetCjkFontSlot } from "../framework/fonts";
import { setImageFetch } from "../framework/pictures";
import { cjkFontBytesForTests } from "../framework/nodeSupport";

// Parsing the 15 MB font takes seconds when several test files run at once.
vi.setConfig({ testTimeout: 90_000, hookTimeout: 90_000 });

beforeAll(() => setImageFetch(async () => new Response(null, { status: 404 })));
afterEach(() => resetCjkFontSlot());

describe("practice document", () => {
  it("leaves every later document the bytes it has without practice", async () => {
    const { generateSheet, practiseDocument } = await import("../framework/document");
    const { getGenerator } = await import("./registry");
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(Date.UTC(2026, 5, 7, 8, 30, 59)));
    try {
      const gen = getGenerator("pinyin-to-word")!;
      // fresh copies of the font: each is parsed afresh, with nothing read before
      const build = async (practise: "before" | "never") => {
        const bytes = new Uint8Array(cjkFontBytesForTests());
        provideCjkFontBytes(bytes);
        if (practise === "before") await practiseDocument(bytes);
        return (await generateSheet(gen.generatePdf, gen.defaultParams, { withAnswer: true })).bytes;
      };
      const plain = await build("never");
      const practised = await build("before");
      expect(Buffer.from(practised).equals(Buffer.from(plain))).toBe(true);
      await expect(practiseDocument(null)).resolves.toBeUndefined();
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
    }
  });
});
