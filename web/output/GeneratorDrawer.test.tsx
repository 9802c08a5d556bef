// @vitest-environment jsdom
import { act, useContext, useEffect } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ParamsPanelProps, PreviewProps } from "../framework/contract";

type P = { seed: number; pages: number; withAnswer?: boolean } & Record<string, unknown>;

const gen = vi.hoisted(() => {
  const generatePdf = vi.fn(async (_p: unknown, _o?: unknown) => new Uint8Array([37, 80, 68, 70]));
  // The holes each later whole-document build reports, one list per build; none once used up.
  const holes: { key: string; reason: "failed" }[][] = [];
  const previewHoles: { key: string; reason: "failed" }[][] = [];
  // The code of each whole-document build, as the worker would be asked for it.
  const built: string[] = [];
  return { generatePdf, holes, previewHoles, built, answerKey: "withAnswer" as string | undefined, defaults: { seed: 1, pages: 3, withAnswer: false } as Record<string, unknown> };
});
const svc = vi.hoisted(() => ({
  listFavorites: vi.fn(),
  addFavorite: vi.fn(),
  removeFavorite: vi.fn(),
  createHistory: vi.fn(),
  listChildren: vi.fn(),
}));
const out = vi.hoisted(() => ({
  isShell: vi.fn(() => false),
  savePdfToChosenPath: vi.fn(),
  chooseImageFolder: vi.fn(),
  writeImagesToFolder: vi.fn(async (_f: string, _i: Uint8Array[], _b: string, _on?: (n: number, c: number) => void) => {}),
  downloadBlob: vi.fn(),
  downloadImages: vi.fn(async () => {}),
  printPdf: vi.fn(),
  pdfToImages: vi.fn(),
  listPrinters: vi.fn(async () => [{ name: "Office", status: "idle", is_default: true }]),
  listFails: false,
}));

function Panel({ params, onChange }: ParamsPanelProps<P>) {
  return (
    <div>
      <button type="button" onClick={() => onChange({ ...params, pages: params.pages - 1 })}>
        fewer
      </button>
      <button type="button" onClick={() => onChange({ ...params, pages: 10 })}>
        ten
      </button>
    </div>
  );
}
function Preview({ params, page }: PreviewProps<P>) {
  const pictures = useContext(PreviewPicturesContext);
  const retry = pictures?.retry ?? 0;
  const stamp = useContext(PreviewStampContext);
  useEffect(() => {
    pictures?.onMissing(gen.previewHoles.shift() ?? []);
  }, [retry]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <div data-testid="preview" data-retry={retry} data-stamp={JSON.stringify(stamp)}>
      {`seed=${params.seed} page=${page}`}
    </div>
  );
}

vi.mock("./framework", async () => ({
  PreviewPicturesContext: (await import("react")).createContext(null),
  PreviewStampContext: (await import("react")).createContext(null),
  generateSheet: async (build: (p: unknown, o?: unknown) => Promise<Uint8Array>, p: unknown, o?: unknown) => ({
    bytes: await build(p, o),
    missingPictures: gen.holes.shift() ?? [],
  }),
  buildSheet: async (sheet: { code: string; generatePdf: (p: unknown, o?: unknown) => Promise<Uint8Array> }, p: unknown, o?: unknown) => {
    gen.built.push(sheet.code);
    return { bytes: await sheet.generatePdf(p, o), missingPictures: gen.holes.shift() ?? [] };
  },
  getGenerator: (code: string) =>
    code === "arithmetic" || code === "tracing"
      ? {
          code,
          title: code,
          defaultParams: code === "tracing" ? { chars: "天", seed: 1 } : gen.defaults,
          ParamsPanel: Panel,
          Preview,
          getPageCount: (p: P) => p.pages ?? 1,
          generatePdf: gen.generatePdf,
          answerKey: code === "tracing" ? undefined : gen.answerKey,
        }
      : null,
  pdfToImages: out.pdfToImages,
}));
vi.mock("../service/endpoints", () => svc);
// The drawer's saving goes through save.ts as it is; only the roads under it are replaced.
vi.mock("./shellOps", async (orig) => ({ ...(await orig<typeof import("./shellOps")>()), isShell: out.isShell }));
vi.mock("./shellSave", async (orig) => ({
  ...(await orig<typeof import("./shellSave")>()),
  savePdfToChosenPath: out.savePdfToChosenPath,
  chooseImageFolder: out.chooseImageFolder,
  writeImagesToFolder: out.writeImagesToFolder,
}));
vi.mock("./download", () => ({ downloadBlob: out.downloadBlob, downloadImages: out.downloadImages }));
vi.mock("./print", () => ({ printPdf: out.printPdf }));
vi.mock("./printers", async (orig) => ({
  ...(await orig<typeof import("./printers")>()),
  listPrinters: out.listPrinters,
  readPrinters: async () => (out.listFails ? null : out.listPrinters()),
}));

import { useChildStore } from "../service/children";
import { nextPaint } from "./drawerHelpers";
import { PreviewPicturesContext, PreviewStampContext } from "./framework";
import { GeneratorDrawer, type GeneratorDrawerProps } from "./GeneratorDrawer";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const arithmetic = { id: 1, code: "arithmetic", title: "口算练习", description: "", category: "learn", tags: [], icon: "", status: 1, sort_order: 1 };
const tracing = { ...arithmetic, id: 2, code: "tracing", title: "描红字帖" };

let root: Root;
let host: HTMLDivElement;

async function render(props: Partial<GeneratorDrawerProps> = {}) {
  await act(async () => {
    root.render(<GeneratorDrawer template={arithmetic} open onClose={() => {}} {...props} />);
  });
}
function button(match: string | RegExp): HTMLButtonElement {
  const all = [...document.querySelectorAll("button")];
  const found = all.find((b) => {
    const names = [b.textContent ?? "", b.title, b.getAttribute("aria-label") ?? ""];
    return names.some((n) => (typeof match === "string" ? n.trim() === match.trim() : match.test(n)));
  });
  if (!found) throw new Error(`no button ${match}`);
  return found;
}
const maybeButton = (m: string | RegExp) => {
  try {
    return button(m);
  } catch {
    return null;
  }
};
// An action starts after the next paint, so a click waits for that too.
async function click(m: string | RegExp) {
  await act(async () => {
    button(m).click();
    await nextPaint();
    await nextPaint();
  });
}
const preview = () => document.querySelector('[data-testid="preview"]')?.textContent ?? "";
const previewRetries = () => Number(document.querySelector<HTMLElement>('[data-testid="preview"]')?.dataset.retry);
const bodyText = () => document.body.textContent ?? "";
const toasts = () => [...document.querySelectorAll("[data-drawer-toast]")].map((t) => [t.textContent, (t as HTMLElement).dataset.drawerToast]);
const historyParams = () => svc.createHistory.mock.calls.map((c) => JSON.parse(c[0].params));

beforeEach(() => {
  localStorage.clear();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  svc.listFavorites.mockResolvedValue({ code: 0, data: { list: [] } });
  svc.addFavorite.mockResolvedValue({ code: 0 });
  svc.removeFavorite.mockResolvedValue({ code: 0 });
  svc.createHistory.mockResolvedValue({ code: 0 });
  out.isShell.mockReturnValue(false);
  out.printPdf.mockResolvedValue(true);
  out.savePdfToChosenPath.mockResolvedValue("/home/u/Sheets/a.pdf");
  out.chooseImageFolder.mockResolvedValue("/out");
  out.pdfToImages.mockResolvedValue([new Uint8Array([1]), new Uint8Array([2]), new Uint8Array([3])]);
  // one idle default printer, whatever list an earlier test answered with
  out.listPrinters.mockResolvedValue([{ name: "Office", status: "idle", is_default: true }]);
  out.listFails = false;
  useChildStore.setState({ current: null });
  gen.holes.length = 0;
  gen.previewHoles.length = 0;
  gen.built.length = 0;
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = "";
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe("opening", () => {
  it("starts from the defaults with a fresh seed from 1 to 65535", async () => {
    await render();
    const seed = Number(/seed=(\d+)/.exec(preview())![1]);
    expect(seed).toBeGreaterThanOrEqual(1);
    expect(seed).toBeLessThanOrEqual(65535);
    expect(bodyText()).toContain("第 1 / 3 页");
    expect(bodyText()).toContain("参数化生成 · 无限题库");
  });

  it("keeps the seed of a history entry", async () => {
    await render({ initialParams: { seed: 777, pages: 2, withAnswer: false } });
    expect(preview()).toBe("seed=777 page=1");
    expect(bodyText()).toContain("第 1 / 2 页");
  });

  it("shows the in-development panel for a code no generator serves", async () => {
    await render({ template: { ...arithmetic, code: "maze-3d", title: "立体迷宫" } });
    expect(bodyText()).toContain("立体迷宫");
    expect(bodyText()).toContain("开发中");
    expect(bodyText()).toContain("该生成器还在路上，敬请期待 ✨");
    expect(maybeButton(" 立即打印")).toBeNull();
  });

  it("shows nothing when closed or without a template", async () => {
    await render({ open: false });
    expect(host.innerHTML).toBe("");
    await render({ template: null });
    expect(host.innerHTML).toBe("");
  });

  it("starts over from the defaults when handed another template", async () => {
    await render({ initialParams: { seed: 777, pages: 2 } });
    await render({ template: tracing });
    expect(preview()).not.toContain("seed=777");
    expect(preview()).toContain("page=1");
    expect(bodyText()).toContain("描红字帖");
  });

  it("lights the star when a favourite has the template's code", async () => {
    svc.listFavorites.mockResolvedValue({ code: 0, data: { list: [{ template_code: "maze" }, { template_code: "arithmetic" }] } });
    await render();
    expect(button("取消收藏").getAttribute("aria-pressed")).toBe("true");
  });

  it("ignores a favourites answer that arrives after switching template", async () => {
    let answer: (v: unknown) => void = () => {};
    svc.listFavorites.mockReturnValueOnce(new Promise((r) => (answer = r)));
    await render();
    await render({ template: tracing });
    await act(async () => answer({ code: 0, data: { list: [{ template_code: "arithmetic" }] } }));
    expect(button("收藏").getAttribute("aria-pressed")).toBe("false");
  });
});

describe("pages and seeds", () => {
  it("moves to the last page when the page count drops below the shown page", async () => {
    await render({ initialParams: { seed: 5, pages: 3 } });
    await click("3");
    expect(preview()).toBe("seed=5 page=3");
    await click("fewer");
    expect(preview()).toBe("seed=5 page=2");
    expect(bodyText()).toContain("第 2 / 2 页");
  });

  it("pages with previous and next, disabled at the ends", async () => {
    await render({ initialParams: { seed: 5, pages: 10 } });
    expect(button("上一页").disabled).toBe(true);
    await click("下一页");
    expect(preview()).toBe("seed=5 page=2");
    await click("10");
    expect(button("下一页").disabled).toBe(true);
  });

  it("rolls a new seed and goes back to page 1", async () => {
    vi.spyOn(Date, "now").mockReturnValue(65536 * 9 + 4321);
    await render({ initialParams: { seed: 5, pages: 3 } });
    await click("2");
    await click("换一组");
    expect(preview()).toBe("seed=4321 page=1");
    expect(console.info).toHaveBeenCalledWith("[drawer] roll_seed code=arithmetic seed=4321");
  });

  it("offers no new set for params without a numeric seed", async () => {
    await render({ initialParams: { seed: "x", pages: 1 } });
    expect(maybeButton("换一组")).toBeNull();
  });
});

describe("actions", () => {
  it("exports a PDF in the browser, named by the sheet's title and the date, and reports history each time", async () => {
    vi.spyOn(Date, "now").mockReturnValue(new Date(2026, 11, 16, 9, 30).getTime());
    await render({ initialParams: { seed: 9, pages: 3, withAnswer: false } });
    await click(" 导出 PDF");
    await click(" 导出 PDF");
    expect(gen.built).toEqual(["arithmetic", "arithmetic"]);
    expect(out.downloadBlob).toHaveBeenCalledWith(expect.any(Uint8Array), "口算练习-2026-12-16.pdf");
    expect(svc.createHistory).toHaveBeenCalledTimes(2);
    expect(svc.createHistory.mock.calls[0][0]).toEqual({
      template_code: "arithmetic",
      template_title: "口算练习",
      params: JSON.stringify({ seed: 9, pages: 3, withAnswer: false }),
      page_count: 3,
    });
  });

  it("exports the answer version without history, with the answer field set", async () => {
    vi.spyOn(Date, "now").mockReturnValue(new Date(2026, 11, 16, 9, 30).getTime() + 42);
    await render({ initialParams: { seed: 9, pages: 1, withAnswer: false } });
    await click("答案 PDF");
    expect(gen.generatePdf).toHaveBeenCalledWith({ seed: 9, pages: 1, withAnswer: true }, { withAnswer: true });
    expect(out.downloadBlob).toHaveBeenCalledWith(expect.any(Uint8Array), "口算练习-答案版-2026-12-16.pdf");
    await click("打印答案");
    expect(out.printPdf.mock.calls[0][1]).toBe(`mirelo-arithmetic-answer-${new Date(2026, 11, 16, 9, 30).getTime() + 42}.pdf`);
    expect(toasts()).toContainEqual(["已发送答案版到打印机", "info"]);
    expect(svc.createHistory).not.toHaveBeenCalled();
  });

  it("prints, shows the toast and reports the plain params", async () => {
    vi.spyOn(Date, "now").mockReturnValue(7);
    await render({ initialParams: { seed: 9, pages: 2, withAnswer: false } });
    await click(" 立即打印");
    expect(out.printPdf).toHaveBeenCalledWith(expect.any(Uint8Array), "mirelo-arithmetic-7.pdf", {
      onNeedsPick: expect.any(Function),
      printer: null,
    });
    expect(toasts()).toEqual([["已发送到打印机", "info"]]);
    expect(historyParams()).toEqual([{ seed: 9, pages: 2, withAnswer: false }]);
  });

  it("stops without message or history when the print was cancelled", async () => {
    out.printPdf.mockResolvedValue(false);
    await render();
    await click(" 立即打印");
    expect(toasts()).toEqual([]);
    expect(svc.createHistory).not.toHaveBeenCalled();
  });

  it.each([
    [" 立即打印", () => out.printPdf.mockRejectedValue(new Error("boom")), "打印失败：boom", "[drawer] print_failed"],
    [" 导出 PDF", () => gen.generatePdf.mockRejectedValueOnce(new Error("no font")), "导出失败：no font", "[drawer] export_pdf_failed"],
  ])("reports a failure of %s and stays usable", async (label, arrange, text, tag) => {
    arrange();
    await render();
    await click(label);
    expect(toasts()).toEqual([[text, "error"]]);
    expect(console.warn).toHaveBeenCalledWith(tag, expect.any(Error));
    expect(svc.createHistory).not.toHaveBeenCalled();
    expect(button(label).disabled).toBe(false);
  });

  it("disables the actions while one runs", async () => {
    let finish: (v: boolean) => void = () => {};
    out.printPdf.mockReturnValue(new Promise((r) => (finish = r)));
    await render();
    await click(" 立即打印");
    expect(button(/处理中/).disabled).toBe(true);
    expect(button(" 导出 PDF").disabled).toBe(true);
    expect(button("打印答案").disabled).toBe(true);
    expect(button("切换导出格式").disabled).toBe(true);
    await act(async () => finish(true));
    expect(button(" 导出 PDF").disabled).toBe(false);
  });

  it.each([
    [" 立即打印", () => out.printPdf],
    [" 导出 PDF", () => out.downloadBlob],
    ["打印答案", () => out.printPdf],
    ["下载答案版 PDF（不写入历史）", () => out.downloadBlob],
  ])("%s shows the busy state at the click, on itself only, and a second click starts nothing", async (label, sink) => {
    let release: () => void = () => {};
    const seen: string[][] = [];
    gen.generatePdf.mockImplementationOnce(async () => {
      // What the page shows by the time the build takes the main thread.
      seen.push([...document.querySelectorAll("button")].filter((b) => b.textContent === "处理中…").map((b) => b.title || "立即打印"));
      await new Promise<void>((r) => (release = r));
      return new Uint8Array([37, 80, 68, 70]);
    });
    await render();
    const target = button(label);
    const title = target.title || "立即打印";
    await act(async () => {
      target.click();
      target.click();
      await nextPaint();
      await nextPaint();
    });
    expect(gen.generatePdf).toHaveBeenCalledTimes(1);
    expect(seen).toEqual([[title]]);
    // Every other action is locked meanwhile; clicking them starts nothing either.
    for (const other of [" 导出 PDF", "打印答案", "收藏"]) if (maybeButton(other)) expect(button(other).disabled).toBe(true);
    await act(async () => {
      button(/处理中/).click();
      await nextPaint();
    });
    expect(gen.generatePdf).toHaveBeenCalledTimes(1);
    await act(async () => {
      release();
      await nextPaint();
    });
    expect(sink()).toHaveBeenCalledTimes(1);
    expect(maybeButton(/处理中/)).toBeNull();
  });

  it("saves through the dialog in the shell and says where; a cancelled dialog ends silently", async () => {
    out.isShell.mockReturnValue(true);
    out.savePdfToChosenPath.mockResolvedValueOnce(null).mockResolvedValueOnce("/home/u/练习/a b.pdf");
    await render();
    await click(" 导出 PDF");
    expect(svc.createHistory).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
    await click(" 导出 PDF");
    expect(out.downloadBlob).not.toHaveBeenCalled();
    expect(toasts()).toEqual([["已保存到 /home/u/练习/a b.pdf", "info"]]);
    expect(svc.createHistory).toHaveBeenCalledTimes(1);
  });

  it.each([
    [3, "已保存 3 张图片到所选目录"],
    [1, "已保存 1 张图片"],
  ])("saves %i images to a folder in the shell", async (n, text) => {
    out.isShell.mockReturnValue(true);
    out.pdfToImages.mockResolvedValue(Array.from({ length: n }, () => new Uint8Array([1])));
    vi.spyOn(Date, "now").mockReturnValue(new Date(2026, 11, 16, 9, 30).getTime());
    localStorage.setItem("mirelo.export.preferred_format", "image");
    await render({ initialParams: { seed: 9, pages: n, withAnswer: false } });
    await click(" 导出图片");
    // the folder is chosen before anything is built or drawn
    expect(out.chooseImageFolder).toHaveBeenCalledWith(n);
    expect(out.chooseImageFolder.mock.invocationCallOrder[0]).toBeLessThan(gen.generatePdf.mock.invocationCallOrder.at(-1)!);
    expect(out.pdfToImages).toHaveBeenCalledWith(expect.any(Uint8Array), { scale: 3, onProgress: expect.any(Function) });
    expect(out.writeImagesToFolder).toHaveBeenCalledWith("/out", expect.any(Array), "口算练习-2026-12-16", expect.any(Function));
    expect(toasts()).toEqual([[text, "info"]]);
  });

  // The answer version's pages must not take the names (and so the places) of the puzzle's own.
  it.each([
    [true, "writeImagesToFolder", 2],
    [false, "downloadImages", 1],
  ] as const)("names the answer version's images apart from the puzzle's (shell %s)", async (shell, saver, at) => {
    out.isShell.mockReturnValue(shell);
    out.pdfToImages.mockResolvedValue([new Uint8Array([1]), new Uint8Array([2])]);
    vi.spyOn(Date, "now").mockReturnValue(new Date(2026, 11, 16, 9, 30).getTime());
    localStorage.setItem("mirelo.export.preferred_format", "image");
    await render();
    await click("下载答案版图片（不写入历史）");
    expect(out[saver]).toHaveBeenCalledTimes(1);
    const answer = (out[saver].mock.calls[0] as unknown[])[at];
    await click(" 导出图片");
    expect(out[saver]).toHaveBeenCalledTimes(2);
    const puzzle = (out[saver].mock.calls[1] as unknown[])[at];
    expect(puzzle).toBe("口算练习-2026-12-16");
    expect(answer).toBe("口算练习-答案版-2026-12-16");
  });

  it("remembers the format chosen in the menu for the next drawer", async () => {
    await render();
    await click("切换导出格式");
    await click(/^导出图片每页一张$/);
    expect(out.downloadImages).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("mirelo.export.preferred_format")).toBe("image");
    expect(maybeButton(/^导出图片每页一张$/)).toBeNull();
    await act(async () => root.unmount());
    root = createRoot(host);
    await render();
    expect(maybeButton(" 导出图片")).not.toBeNull();
    expect(button("下载答案版图片（不写入历史）").textContent).toBe("答案图片");
  });

  it("closes the export menu on a click elsewhere", async () => {
    await render();
    await click("切换导出格式");
    expect(maybeButton(/^导出 PDF1 个文件$/)).not.toBeNull();
    await act(async () => {
      document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    });
    expect(maybeButton(/^导出 PDF1 个文件$/)).toBeNull();
  });

  it("hides the answer row for a generator without an answer version", async () => {
    await render({ template: tracing });
    expect(maybeButton("打印答案")).toBeNull();
    expect(maybeButton(" 立即打印")).not.toBeNull();
  });
});

describe("personalisation", () => {
  it("passes no stamp options without a child and hides the row", async () => {
    await render();
    expect(bodyText()).not.toContain("专属标识");
    await click(" 导出 PDF");
    expect(gen.generatePdf.mock.calls[0][1]).toEqual({ withAnswer: false });
  });

  it("stamps the current child's name and today's date, or not with the switch off", async () => {
    useChildStore.setState({ current: { id: 1, name: "豆豆", gender: 0, avatar_emoji: "🐰", is_default: true } });
    await render();
    expect(bodyText()).toContain("印上「豆豆」专属标识");
    expect(bodyText()).toContain("右上角小字");
    await click(" 导出 PDF");
    const today = new Date();
    const date = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`;
    expect(gen.generatePdf.mock.calls[0][1]).toEqual({ withAnswer: false, personalization: { name: "豆豆", date }, showPersonalization: true });
    await act(async () => {
      (document.querySelector('input[type="checkbox"]') as HTMLInputElement).click();
    });
    await click(" 导出 PDF");
    expect(gen.generatePdf.mock.calls[1][1]).toMatchObject({ showPersonalization: false });
  });

  it("hands the preview the same stamp as the document", async () => {
    const stamp = () => JSON.parse(document.querySelector<HTMLElement>('[data-testid="preview"]')!.dataset.stamp!);
    await render();
    expect(stamp()).toBeNull();
    await act(async () => useChildStore.setState({ current: { id: 1, name: "豆豆", gender: 0, avatar_emoji: "🐰", is_default: true } }));
    expect(stamp()).toEqual({ personalization: { name: "豆豆", date: expect.stringMatching(/^\d{4}-\d{2}-\d{2}$/) }, showPersonalization: true });
    await act(async () => {
      (document.querySelector('input[type="checkbox"]') as HTMLInputElement).click();
    });
    expect(stamp()).toMatchObject({ showPersonalization: false });
    await click(" 导出 PDF");
    const { withAnswer: _w, ...pdfStamp } = gen.generatePdf.mock.calls[0][1] as Record<string, unknown>;
    expect(pdfStamp).toEqual(stamp());
  });
});

describe("favourites", () => {
  it.each([
    [false, { code: 0 }, "已收藏 ⭐", "info", true],
    [false, { code: 500, msg: "满了" }, "收藏失败：满了", "error", false],
    [false, undefined, "收藏失败：连不上服务，请检查网络或后端服务", "error", false],
    [false, { code: 401 }, "收藏失败：服务返回错误（code 401）", "error", false],
    [true, { code: 0 }, "已取消收藏", "info", false],
    [true, { code: 1 }, "取消收藏失败：服务返回错误（code 1）", "error", true],
    [true, undefined, "取消收藏失败：连不上服务，请检查网络或后端服务", "error", true],
  ])("lit=%s reply=%j shows %s", async (lit, reply, text, kind, litAfter) => {
    svc.listFavorites.mockResolvedValue({ code: 0, data: { list: lit ? [{ template_code: "arithmetic" }] : [] } });
    svc.addFavorite.mockResolvedValue(reply);
    svc.removeFavorite.mockResolvedValue(reply);
    await render({ initialParams: { seed: 3, pages: 1 } });
    await click(lit ? "取消收藏" : "收藏");
    expect(toasts()).toEqual([[text, kind]]);
    expect(button(litAfter ? "取消收藏" : "收藏").getAttribute("aria-pressed")).toBe(String(litAfter));
    if (lit) expect(svc.removeFavorite).toHaveBeenCalledWith("arithmetic");
    else expect(svc.addFavorite).toHaveBeenCalledWith({ template_code: "arithmetic", params: '{"seed":3,"pages":1}' });
  });

  it("reports a thrown favourite call", async () => {
    svc.addFavorite.mockRejectedValue(new Error("x"));
    await render();
    await click("收藏");
    expect(toasts()).toEqual([["收藏操作失败", "error"]]);
    expect(console.warn).toHaveBeenCalledWith("[drawer] favorite_toggle_failed", expect.any(Error));
  });
});

describe("printer line", () => {
  it("is shown only inside the shell and follows the picker's choice", async () => {
    await render();
    expect(bodyText()).not.toContain("打印机：");
    await act(async () => root.unmount());
    root = createRoot(host);
    out.isShell.mockReturnValue(true);
    await render();
    expect(bodyText()).toContain("打印机：系统默认");
    await click("选择打印机");
    expect(document.querySelector('[role="dialog"][aria-label="选择打印机"]')).not.toBeNull();
    await click(/^Office/);
    await click("保存并使用");
    expect(bodyText()).toContain("打印机：Office");
    expect(localStorage.getItem("mirelo.printer.preferred")).toBe("Office");
    expect(document.querySelector('[aria-label="选择打印机"][role="dialog"]')).toBeNull();
  });

  it.each([
    [[{ name: "Office", status: "idle", is_default: true }], ""],
    [[{ name: "Office", status: "printing", is_default: true }], ""],
    [[{ name: "Office", status: "disabled", is_default: true }], "（离线 / 暂停）"],
    [[{ name: "Lab", status: "idle", is_default: true }], "（未找到）"],
    [[], "（未找到）"],
  ])("warns when the preferred printer is unavailable: %j", async (list, warning) => {
    out.isShell.mockReturnValue(true);
    out.listPrinters.mockResolvedValue(list as never);
    localStorage.setItem("mirelo.printer.preferred", "Office");
    await render();
    expect(document.querySelector('footer [role="status"]')?.textContent ?? "").toBe(warning);
  });

  it("prints to the preferred printer and checks a newly picked one", async () => {
    out.isShell.mockReturnValue(true);
    out.listPrinters.mockResolvedValue([
      { name: "Office", status: "disabled", is_default: true },
      { name: "Lab", status: "idle", is_default: false },
    ] as never);
    localStorage.setItem("mirelo.printer.preferred", "Office");
    await render();
    expect(document.querySelector('footer [role="status"]')?.textContent).toBe("（离线 / 暂停）");
    await click(" 立即打印");
    expect(out.printPdf.mock.calls[0][2]).toMatchObject({ printer: "Office" });
    await click("选择打印机");
    await click(/^Lab/);
    await click("保存并使用");
    expect(document.querySelector('footer [role="status"]')).toBeNull();
    await click(" 立即打印");
    expect(out.printPdf.mock.calls[1][2]).toMatchObject({ printer: "Lab" });
  });

  it("says nothing when the printer list could not be read", async () => {
    out.isShell.mockReturnValue(true);
    out.listFails = true;
    out.listPrinters.mockResolvedValue([] as never); // what the plain list gives for a failure
    localStorage.setItem("mirelo.printer.preferred", "Office");
    try {
      await render();
      expect(bodyText()).toContain("打印机：Office");
      expect(document.querySelector('footer [role="status"]')).toBeNull();
    } finally {
      out.listFails = false;
    }
  });

  it("says nothing about the system default printer", async () => {
    out.isShell.mockReturnValue(true);
    out.listPrinters.mockResolvedValue([] as never);
    await render();
    expect(bodyText()).toContain("打印机：系统默认");
    expect(document.querySelector('footer [role="status"]')).toBeNull();
  });

  it("opens the picker when the chain asks and hands back the choice or nothing", async () => {
    out.isShell.mockReturnValue(true);
    const answers: unknown[] = [];
    out.printPdf.mockImplementation(async (_b: Uint8Array, _n: string, o: { onNeedsPick: (r: string, h?: string) => Promise<unknown> }) => {
      const got = await o.onNeedsPick("preferred-unavailable", "HP");
      answers.push(got);
      return got !== undefined;
    });
    await render();
    await click(" 立即打印");
    expect(document.querySelector('[role="note"]')?.textContent).toBe("上次选的打印机「HP」当前不可用，换一个再试。");
    await click("取消");
    expect(answers).toEqual([undefined]);
    expect(console.info).toHaveBeenCalledWith("[drawer] print_cancelled code=arithmetic");
    expect(toasts()).toEqual([]);
    await click(" 立即打印");
    await click("保存并使用");
    expect(answers).toEqual([undefined, null]);
    expect(toasts()).toEqual([["已发送到打印机", "info"]]);
  });
});

describe("pictures that did not arrive", () => {
  const lost = (n: number) => Array.from({ length: n }, (_, i) => ({ key: `pic-${i}`, reason: "failed" as const }));
  const notice = () => document.querySelector('[role="status"]')?.textContent ?? "";

  it("shows the count above the preview, and its retry builds the preview again", async () => {
    gen.previewHoles.push(lost(3));
    await render();
    expect(notice()).toContain("3 张图片未能加载");
    expect(previewRetries()).toBe(0);
    await click(/重试/);
    expect(previewRetries()).toBe(1);
    expect(notice()).toBe(""); // the rebuilt preview is whole
  });

  it("shows nothing for a whole document and saves without asking", async () => {
    await render();
    expect(notice()).toBe("");
    await click(" 导出 PDF");
    expect(document.querySelector('[role="alertdialog"]')).toBeNull();
    expect(out.downloadBlob).toHaveBeenCalledTimes(1);
  });

  it.each([
    [" 导出 PDF", "仍然保存", () => out.downloadBlob],
    [" 立即打印", "仍然打印", () => out.printPdf],
  ])("asks before %s: cancel stops quietly, %s goes on with the holes", async (label, go, sink) => {
    gen.holes.push(lost(2), lost(2));
    await render();
    await click(label);
    const dialog = () => document.querySelector('[role="alertdialog"]');
    expect(dialog()?.textContent).toContain("2 张图片未能加载");
    expect(sink()).not.toHaveBeenCalled();
    await click("取消");
    expect(dialog()).toBeNull();
    expect(sink()).not.toHaveBeenCalled();
    expect(svc.createHistory).not.toHaveBeenCalled();
    expect(toasts()).toEqual([]);
    expect(button(label).disabled).toBe(false);

    await click(label);
    await click(go);
    expect(sink()).toHaveBeenCalledTimes(1);
    expect(svc.createHistory).toHaveBeenCalledTimes(1);
  });

  it("retries from the question: a whole second build is saved without asking again", async () => {
    gen.holes.push(lost(4));
    gen.previewHoles.push(lost(4));
    await render();
    await click(" 导出 PDF");
    expect(gen.generatePdf).toHaveBeenCalledTimes(1);
    await act(async () => {
      (document.querySelector('[role="alertdialog"] button:last-child') as HTMLButtonElement).click();
    });
    expect(gen.generatePdf).toHaveBeenCalledTimes(2);
    expect(document.querySelector('[role="alertdialog"]')).toBeNull();
    expect(out.downloadBlob).toHaveBeenCalledTimes(1);
    expect(previewRetries()).toBe(1); // the preview was asked again as well
  });
});

describe("keyboard and progress", () => {
  const key = (k: string, extra: KeyboardEventInit = {}) => {
    const e = new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true, ...extra });
    act(() => {
      (document.activeElement ?? document.body).dispatchEvent(e);
    });
    return e;
  };

  it("takes the focus, keeps Tab inside, closes on Escape and gives the focus back", async () => {
    const opener = document.createElement("button");
    document.body.appendChild(opener);
    opener.focus();
    const onClose = vi.fn();
    await render({ onClose });
    const panel = document.querySelector('aside[role="dialog"]')!;
    expect(panel.contains(document.activeElement)).toBe(true);
    const inside = [...panel.querySelectorAll<HTMLElement>("button:not([disabled]), input:not([disabled])")];
    inside.at(-1)!.focus();
    expect(key("Tab").defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(inside[0]);
    key("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => root.render(<div />));
    expect(document.activeElement).toBe(opener);
  });

  it("Escape over the missing-picture question cancels only the question; Ctrl+A selects inside it", async () => {
    gen.holes.push([{ key: "apple", reason: "failed" }]);
    const onClose = vi.fn();
    await render({ onClose });
    await click(" 导出 PDF");
    const dialog = document.querySelector('[role="alertdialog"]')!;
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(key("a", { ctrlKey: true }).defaultPrevented).toBe(true);
    const range = window.getSelection()!.getRangeAt(0);
    expect(dialog.contains(range.commonAncestorContainer) || range.commonAncestorContainer === dialog).toBe(true);
    await act(async () => {
      key("Escape");
      await nextPaint();
    });
    expect(document.querySelector('[role="alertdialog"]')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(out.downloadBlob).not.toHaveBeenCalled();
    key("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("a cancelled folder dialog builds nothing; then the export shows how far it has come", async () => {
    out.isShell.mockReturnValue(true);
    localStorage.setItem("mirelo.export.preferred_format", "image");
    out.chooseImageFolder.mockResolvedValueOnce(null);
    await render();
    await click(" 导出图片");
    expect(gen.generatePdf).not.toHaveBeenCalled();
    expect(out.pdfToImages).not.toHaveBeenCalled();

    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    out.pdfToImages.mockImplementationOnce(async (_b: Uint8Array, o: { onProgress: (n: number, c: number) => void }) => {
      o.onProgress(1, 3);
      o.onProgress(2, 3);
      await gate;
      o.onProgress(3, 3);
      return [new Uint8Array([1]), new Uint8Array([2]), new Uint8Array([3])];
    });
    await click(" 导出图片");
    expect(bodyText()).toContain("正在生成 2 / 3 张…");
    await act(async () => {
      release();
      await gate;
      await nextPaint();
    });
    expect(bodyText()).not.toContain("正在生成");
    expect(toasts()).toEqual([["已保存 3 张图片到所选目录", "info"]]);
  });
});
