import type { ComponentType } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { PDFDocument } from "pdf-lib";
import type { ParamsPanelProps } from "../../framework/contract";
import { provideCjkFontBytes } from "../../framework/fonts";
import { cjkFontBytesForTests } from "../../framework/nodeSupport";
import { countTopicKeys, countTopicRows } from "../../framework/countTopics";
import { spotExtraDefaults, spotExtraGenerator, SpotExtraParamsPanel } from "./spotExtra";
import { crossOutDefaults, crossOutGenerator, CrossOutParamsPanel } from "./crossOut";
import { visualTracingDefaults, visualTracingGenerator, VisualTracingParamsPanel } from "./visualTracing";
import { dotQuantityMatchDefaults, dotQuantityMatchGenerator, DotQuantityMatchParamsPanel } from "./dotQuantityMatch";
import { oddOneOutDefaults, oddOneOutGenerator } from "./oddOneOut";
import { injectPictures, drawnEllipses, drawnImages, pageOperators } from "./sheetReadBack";

// What a panel promises (its caption) is what the document holds.

vi.setConfig({ testTimeout: 300_000 });

beforeAll(() => {
  provideCjkFontBytes(cjkFontBytesForTests());
  injectPictures();
  vi.spyOn(console, "log").mockImplementation(() => {});
});

type Params = { seed: number } & Record<string, unknown>;
/** The panel's text as a parent reads it. */
function show(Panel: ComponentType<ParamsPanelProps<any>>, params: Params) {
  return renderToStaticMarkup(<Panel params={params} onChange={() => {}} />)
    .replace(/<[^>]+>/g, "")
    .replace(/&nbsp;/g, " ");
}
const captionPages = (text: string) => Number(/共 (\d+) 页/.exec(text)?.[1]);
const pdfPages = async (bytes: Uint8Array) => (await PDFDocument.load(bytes)).getPageCount();

describe("captions say the PDF's page count", () => {
  const sheets = [
    ["visual-tracing", VisualTracingParamsPanel, visualTracingGenerator, visualTracingDefaults, [{}, { itemCount: 6 }, { itemCount: 4, count: 7 }]],
    ["dot-quantity-match", DotQuantityMatchParamsPanel, dotQuantityMatchGenerator, dotQuantityMatchDefaults, [{}, { rows: 6 }, { count: 9 }]],
  ] as const;
  it.each(sheets)("%s, every topic", async (_code, Panel, generator, defaults, variants) => {
    const wrong: string[] = [];
    for (const topic of ["random", ...countTopicKeys])
      for (const v of variants) {
        const params = { ...defaults, ...v, topic } as never;
        const shown = captionPages(show(Panel, params));
        const printed = await pdfPages(await (generator.generatePdf as (p: never) => Promise<Uint8Array>)(params));
        if (shown !== printed) wrong.push(`${topic} ${JSON.stringify(v)}: caption ${shown}, PDF ${printed}`);
      }
    expect(wrong).toEqual([]);
  });
});

describe("spot-extra draws every row the caption counts", () => {
  it("rows × pages pictures sets on every topic and set size", async () => {
    const short: string[] = [];
    for (const topic of countTopicKeys)
      for (const setSize of [4, 5, 6])
        for (const rows of [3, 4])
          for (const seed of [1, 19]) {
            const params = { ...spotExtraDefaults, topic, setSize, rows, seed };
            const text = show(SpotExtraParamsPanel, params);
            const pages = captionPages(text);
            const ops = await pageOperators(await spotExtraGenerator.generatePdf(params));
            expect(ops).toHaveLength(pages);
            ops.forEach((o, i) => {
              // Pictures in the row boxes (below the subtitle, above the footer), per row band.
              const inRows = drawnImages(o).filter((im) => im.y > 100 && im.y + im.height < 690);
              if (inRows.length !== rows * (2 * setSize + 1)) short.push(`${topic} ${setSize}/${rows} seed ${seed} page ${i + 1}: ${inRows.length} pictures`);
            });
          }
    expect(short).toEqual([]);
  });
});

describe("odd-one-out rows are full and ringed", () => {
  it("every topic, 6 rows of 6 and 5 rows of 5: six pictures a row and one ring each in the answer version", async () => {
    const wrong: string[] = [];
    for (const topic of countTopicKeys)
      for (const [rows, groupSize] of [[6, 6], [5, 5]] as const)
        for (const seed of [1, 2, 3]) {
          const ops = await pageOperators(await oddOneOutGenerator.generatePdf({ ...oddOneOutDefaults, topic, rows, groupSize, seed, count: 4, withAnswer: true }));
          ops.forEach((o, i) => {
            const pictures = drawnImages(o).filter((im) => im.y > 100 && im.y + im.height < 690);
            const rings = drawnEllipses(o, "0.86 0.15 0.15");
            if (pictures.length !== rows * groupSize || rings.length !== rows) wrong.push(`${topic} ${rows}×${groupSize} seed ${seed} page ${i + 1}: ${pictures.length} pictures, ${rings.length} rings`);
          });
        }
    expect(wrong).toEqual([]);
  });
});

describe("a stored topic that no longer exists", () => {
  it.each([
    ["spot-extra", SpotExtraParamsPanel, spotExtraDefaults],
    ["cross-out", CrossOutParamsPanel, crossOutDefaults],
  ] as const)("%s's panel shows the default topic's limit instead of failing", (_code, Panel, defaults) => {
    const gone = show(Panel, { ...defaults, topic: "no-such-topic" });
    const random = show(Panel, { ...defaults });
    expect(gone).toBe(random);
    expect(countTopicRows.some((t) => t.key === "no-such-topic")).toBe(false);
  });

  it("the documents take the default topic too", async () => {
    for (const g of [spotExtraGenerator, crossOutGenerator] as const) {
      const gen = g.generatePdf as (p: never) => Promise<Uint8Array>;
      const a = await pageOperators(await gen({ ...g.defaultParams, topic: "no-such-topic" } as never));
      const b = await pageOperators(await gen({ ...g.defaultParams } as never));
      const strip = (o: string[]) => o.map((s) => s.replace(/Image-\d+/g, "Image"));
      expect(strip(a)).toEqual(strip(b));
    }
  });
});
