// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Topic, TopicItem } from "../../service/records";

const fakes = vi.hoisted(() => {
  const holes: { key: string; reason: string }[][] = [];
  const gen = (code: string, pages: number, make: (p: Record<string, unknown>, o?: unknown) => Promise<Uint8Array>) => ({
    code,
    title: code,
    defaultParams: { seed: 1, pages },
    ParamsPanel: () => null,
    Preview: () => null,
    getPageCount: (p: { pages: number }) => p.pages,
    generatePdf: vi.fn(make),
  });
  const generators: Record<string, ReturnType<typeof gen>> = {
    first: gen("first", 1, async (p) => new Uint8Array([1, Number(p.seed)])),
    broken: gen("broken", 1, async () => {
      throw new Error("boom");
    }),
    third: gen("third", 2, async (p) => new Uint8Array([3, Number(p.pages)])),
    // Reports the holes queued for it, one list per build, through the optional result.
    holey: gen("holey", 1, async (_p, o) => {
      const report = (o as { report?: { missingPictures: unknown[] } } | undefined)?.report;
      if (report) report.missingPictures = holes.shift() ?? [];
      return new Uint8Array([5]);
    }),
  };
  return {
    generators,
    holes,
    out: {
      mergePdfs: vi.fn(async (docs: Uint8Array[]) => new Uint8Array(docs.flatMap((d) => [...d]))),
      stampTopicFooter: vi.fn(async (b: Uint8Array) => new Uint8Array([...b, 99])),
      printBulk: vi.fn(async () => true),
      isShell: vi.fn(() => false),
      savePdfToChosenPath: vi.fn(async (_b: Uint8Array, name: string): Promise<string | null> => `/out/${name}`),
      chooseImageFolder: vi.fn(async (_n: number): Promise<string | null> => "/out"),
      writeImagesToFolder: vi.fn(async () => {}),
      downloadBlob: vi.fn(),
      downloadImages: vi.fn(async () => {}),
      pdfToImages: vi.fn(async () => [new Uint8Array([7]), new Uint8Array([8])]),
      showToast: vi.fn(),
    },
  };
});

vi.mock("../registry", () => ({
  getGenerator: (code: string) => fakes.generators[code] ?? null,
  hasGenerator: (code: string) => code in fakes.generators,
}));
vi.mock("../../output/pdfBulkTools", () => ({
  mergePdfs: fakes.out.mergePdfs,
  stampTopicFooter: fakes.out.stampTopicFooter,
  printBulk: fakes.out.printBulk,
}));
// The real save.ts runs: only the shell's dialogs and the browser's downloads beneath it are faked.
vi.mock("../../output/shellOps", async (orig) => ({
  ...(await orig<typeof import("../../output/shellOps")>()),
  isShell: fakes.out.isShell,
}));
vi.mock("../../output/shellSave", async (orig) => ({
  ...(await orig<typeof import("../../output/shellSave")>()),
  savePdfToChosenPath: fakes.out.savePdfToChosenPath,
  chooseImageFolder: fakes.out.chooseImageFolder,
  writeImagesToFolder: fakes.out.writeImagesToFolder,
}));
vi.mock("../../output/download", () => ({ downloadBlob: fakes.out.downloadBlob, downloadImages: fakes.out.downloadImages }));
vi.mock("../../framework/pdfToImages", () => ({ pdfToImages: fakes.out.pdfToImages }));
vi.mock("../ui", () => ({ showToast: fakes.out.showToast }));

import { runBulk, runSingle, type OutputContext } from "./topicOutput";
import { chosenItems, pageCountOf, planItem, selectableItems, sumPages, topicFooter } from "./topicPlan";

const items: TopicItem[] = [
  { id: 1, template_code: "first", caption: "第一项", recommended_params: '{"seed":5}' },
  { id: 2, template_code: "missing", caption: "未注册", recommended_params: "" },
  { id: 3, template_code: "third", caption: "", recommended_params: "{not json" },
  { id: 4, template_code: "broken", caption: "会失败", recommended_params: "" },
];
const topic: Topic = { slug: "spring", title: "春天专题", items };
const ctx = (over: Partial<OutputContext> = {}): OutputContext => ({
  topic,
  child: null,
  format: "pdf",
  printOptions: {},
  ...over,
});

beforeEach(() => {
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  for (const f of Object.values(fakes.out)) f.mockClear();
});

describe("topic plan", () => {
  it("lays recommended params over the defaults; unreadable ones leave the defaults", () => {
    expect(planItem(items[0]).params).toEqual({ seed: 5, pages: 1 });
    expect(planItem(items[2]).params).toEqual({ seed: 1, pages: 2 });
    expect(planItem({ id: 9, template_code: "missing", recommended_params: '{"a":1}' })).toEqual({ generator: null, params: { a: 1 } });
  });

  it("selects registered items in topic order, whatever the click order", () => {
    expect(selectableItems(topic).map((i) => i.id)).toEqual([1, 3, 4]);
    expect(chosenItems(topic, new Set([4, 2, 1])).map((i) => i.id)).toEqual([1, 4]);
    expect(sumPages(items)).toBe(1 + 2 + 1);
  });

  it("pageCountOf rounds down and falls back to 1", () => {
    const g = (n: () => number) => ({ ...fakes.generators.first, getPageCount: n }) as never;
    expect(pageCountOf(g(() => 3.9), {})).toBe(3);
    expect(pageCountOf(g(() => 0), {})).toBe(1);
    expect(pageCountOf(g(() => NaN), {})).toBe(1);
    expect(
      pageCountOf(
        g(() => {
          throw new Error("x");
        }),
        {},
      ),
    ).toBe(1);
    expect(console.warn).toHaveBeenCalledWith("[topic-item-card] getPageCount failed", expect.any(Error));
  });

  it("names the footer after the topic, never after a host", () => {
    expect(topicFooter(topic)).toEqual({ title: "春天专题 · 禾页专题" });
    expect(JSON.stringify(topicFooter(topic))).not.toMatch(/127\.0\.0\.1|localhost|\.(cn|com)\b/);
  });
});

describe("bulk output", () => {
  it("merges the documents that were made in topic order, stamps, saves, and counts the skipped ones", async () => {
    await runBulk("export", chosenItems(topic, new Set([4, 3, 1])), ctx());
    expect(fakes.out.mergePdfs).toHaveBeenCalledWith([new Uint8Array([1, 5]), new Uint8Array([3, 2])]);
    expect(fakes.out.stampTopicFooter).toHaveBeenCalledWith(new Uint8Array([1, 5, 3, 2]), topicFooter(topic));
    expect(fakes.out.downloadBlob).toHaveBeenCalledWith(new Uint8Array([1, 5, 3, 2, 99]), "春天专题.pdf");
    expect(fakes.out.showToast).toHaveBeenCalledWith("已导出，1 项失败已跳过", "warn");
    expect(console.warn).toHaveBeenCalledWith("[topic] bulk_item_failed", "会失败", expect.any(Error));
    // topic output never carries answers
    expect(fakes.generators.first.generatePdf).toHaveBeenLastCalledWith({ seed: 5, pages: 1 }, { withAnswer: false, report: expect.any(Object) });
  });

  it("prints under the topic's name and stamps the child's name and date", async () => {
    const child = { id: 1, name: "小明", gender: 1, avatar_emoji: "🐰", is_default: true };
    await runBulk("print", [items[0]], ctx({ child }));
    expect(fakes.out.printBulk).toHaveBeenCalledWith(expect.any(Uint8Array), "春天专题.pdf", {});
    expect(fakes.out.showToast).not.toHaveBeenCalled();
    const opts = fakes.generators.first.generatePdf.mock.calls.at(-1)![1] as unknown as { personalization: { name: string; date: string } };
    expect(opts.personalization.name).toBe("小明");
    expect(opts.personalization.date).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it("in the shell asks for the folder before drawing the pictures; a cancelled folder draws nothing", async () => {
    fakes.out.isShell.mockReturnValue(true);
    try {
      fakes.out.chooseImageFolder.mockResolvedValueOnce(null);
      await runBulk("export", chosenItems(topic, new Set([1, 3])), ctx({ format: "image" }));
      // the pages the two items make: 1 and 2
      expect(fakes.out.chooseImageFolder).toHaveBeenCalledWith(3);
      expect(fakes.out.pdfToImages).not.toHaveBeenCalled();
      await runBulk("export", chosenItems(topic, new Set([1, 3])), ctx({ format: "image" }));
      expect(fakes.out.chooseImageFolder.mock.invocationCallOrder[1]).toBeLessThan(fakes.out.pdfToImages.mock.invocationCallOrder[0]!);
      expect(fakes.out.writeImagesToFolder).toHaveBeenCalledWith("/out", [new Uint8Array([7]), new Uint8Array([8])], "春天专题", undefined);
      expect(fakes.out.downloadImages).not.toHaveBeenCalled();
    } finally {
      fakes.out.isShell.mockReturnValue(false);
    }
  });

  it("exports images at scale 3 under the slug when the title is empty", async () => {
    await runBulk("export", [items[2]], ctx({ topic: { ...topic, title: "" }, format: "image" }));
    expect(fakes.out.pdfToImages).toHaveBeenCalledWith(expect.any(Uint8Array), { scale: 3 });
    expect(fakes.out.downloadImages).toHaveBeenCalledWith([new Uint8Array([7]), new Uint8Array([8])], "spring");
    expect(fakes.out.chooseImageFolder).not.toHaveBeenCalled();
  });

  it("all failing: an error toast with up to three names and nothing produced", async () => {
    const bad = [1, 2, 3, 4].map((n) => ({ id: n, template_code: "broken", caption: n === 2 ? "" : `项${n}` }));
    await runBulk("print", bad, ctx());
    expect(fakes.out.showToast).toHaveBeenCalledWith("生成全部失败：项1, broken, 项3", "error");
    expect(fakes.out.mergePdfs).not.toHaveBeenCalled();
    expect(fakes.out.printBulk).not.toHaveBeenCalled();
  });

  it("a cancelled save shows nothing; a failing merge shows the error", async () => {
    fakes.out.isShell.mockReturnValue(true);
    try {
      fakes.out.savePdfToChosenPath.mockResolvedValueOnce(null);
      await runBulk("export", [items[0], items[3]], ctx());
      expect(fakes.out.savePdfToChosenPath).toHaveBeenCalledWith(expect.any(Uint8Array), "春天专题.pdf");
      expect(fakes.out.downloadBlob).not.toHaveBeenCalled();
      expect(fakes.out.showToast).not.toHaveBeenCalled();
    } finally {
      fakes.out.isShell.mockReturnValue(false);
    }
    fakes.out.mergePdfs.mockRejectedValueOnce(new Error("bad pdf"));
    await runBulk("export", [items[0], items[2]], ctx());
    expect(fakes.out.showToast).toHaveBeenCalledWith("导出失败：bad pdf", "error");
    expect(console.error).toHaveBeenCalledWith("[topic] bulk_export_failed", expect.any(Error));
  });
});

describe("single output", () => {
  it("stamps without merging and names the file after the topic and the caption or code", async () => {
    await runSingle("export", items[2], ctx());
    expect(fakes.out.mergePdfs).not.toHaveBeenCalled();
    expect(fakes.out.downloadBlob).toHaveBeenCalledWith(new Uint8Array([3, 2, 99]), "春天专题_third.pdf");
    await runSingle("print", items[0], ctx());
    expect(fakes.out.printBulk).toHaveBeenCalledWith(expect.any(Uint8Array), "春天专题_第一项.pdf", {});
  });

  it("an unregistered code fails with its message", async () => {
    await runSingle("print", items[1], ctx());
    expect(fakes.out.showToast).toHaveBeenCalledWith("打印失败：generator 未注册: missing", "error");
  });
});

describe("pictures that did not arrive", () => {
  const holey = (id: number): TopicItem => ({ id, template_code: "holey", caption: `缺图${id}`, recommended_params: "" });
  const lost = (n: number) => Array.from({ length: n }, (_, i) => ({ key: `k${i}`, reason: "failed" }));
  beforeEach(() => {
    fakes.holes.length = 0;
    fakes.generators.holey.generatePdf.mockClear();
  });

  it("asks once for the whole batch with the total count; cancel makes nothing", async () => {
    fakes.holes.push(lost(2), lost(3));
    const askHoles = vi.fn(async () => "cancel" as const);
    await runBulk("print", [holey(1), holey(2), items[0]], ctx({ askHoles }));
    expect(askHoles).toHaveBeenCalledTimes(1);
    expect(askHoles).toHaveBeenCalledWith(5, "print");
    expect(fakes.out.mergePdfs).not.toHaveBeenCalled();
    expect(fakes.out.printBulk).not.toHaveBeenCalled();
    expect(fakes.out.showToast).not.toHaveBeenCalled();
  });

  it("retry builds only the items with holes again; a whole batch then goes out without asking", async () => {
    fakes.holes.push(lost(1));
    const askHoles = vi.fn(async () => "retry" as const);
    await runBulk("export", [holey(1), items[0]], ctx({ askHoles }));
    expect(askHoles).toHaveBeenCalledTimes(1);
    expect(fakes.generators.holey.generatePdf).toHaveBeenCalledTimes(2);
    expect(fakes.out.downloadBlob).toHaveBeenCalledTimes(1);
  });

  it("goes on with the holes when told to, and a single item asks the same way", async () => {
    fakes.holes.push(lost(4), lost(1));
    const askHoles = vi.fn(async () => "go" as const);
    await runBulk("export", [holey(1)], ctx({ askHoles }));
    expect(fakes.out.downloadBlob).toHaveBeenCalledTimes(1);
    await runSingle("print", holey(1), ctx({ askHoles }));
    expect(askHoles).toHaveBeenLastCalledWith(1, "print");
    expect(fakes.out.printBulk).toHaveBeenCalledTimes(1);
  });

  it("does not ask when nothing is missing", async () => {
    const askHoles = vi.fn(async () => "cancel" as const);
    await runBulk("export", [holey(1), items[0]], ctx({ askHoles }));
    expect(askHoles).not.toHaveBeenCalled();
    expect(fakes.out.downloadBlob).toHaveBeenCalledTimes(1);
  });
});
