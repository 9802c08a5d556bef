// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { GenerateOptions, MissingPicture } from "./contract";
import { PdfPreview, PreviewPicturesContext, PreviewStampContext, type PreviewPictures } from "./PdfPreview";
import { resetSheetWorker, setSheetWorkerFactory, type SheetJob, type SheetReply } from "./sheetBuild";

// While `hold` is set, each page render waits until the test lets it finish.
const draw = vi.hoisted(() => ({ hold: false, waiting: [] as (() => void)[] }));

vi.mock("./pdfjs", () => ({
  pdfjs: {
    getDocument: () => ({
      promise: Promise.resolve({
        numPages: 1,
        getPage: async () => ({ getViewport: () => ({ width: 595, height: 842 }), render: () => ({ promise: draw.hold ? new Promise<void>((r) => draw.waiting.push(r)) : Promise.resolve() }) }),
        destroy: async () => {},
      }),
    }),
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
// A document built on the page loads its code on first use; loaded here, a settle below waits for
// the preview alone, not for that module's first load.
beforeAll(async () => {
  await import("./document");
});
beforeEach(() => {
  // jsdom draws nothing; the preview then stops after building the document
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 20)));
// A build is a chain of tasks (the worker's answer, the document's load, its page), which a loaded
// machine stretches past any one wait: waits a moment at a time until `check` passes, with a bound
// for what never comes. A check that nothing new happened still uses one `settle`.
async function settleUntil(check: () => void, boundMs = 30_000): Promise<void> {
  const end = Date.now() + boundMs;
  for (;;) {
    await settle();
    try {
      check();
      return;
    } catch (e) {
      if (Date.now() > end) throw e;
    }
  }
}

describe("PdfPreview and the pictures of its document", () => {
  it("tells its holder what the document could not draw, and builds again on retry", async () => {
    const holes: MissingPicture[][] = [[{ key: "apple", reason: "failed" }], []];
    const generatePdf = vi.fn(async (_p: unknown, o?: GenerateOptions) => {
      if (o?.report) o.report.missingPictures = holes.shift() ?? [];
      return new Uint8Array([37, 80, 68, 70]);
    });
    const onMissing = vi.fn();
    const show = (retry: number) => {
      const value: PreviewPictures = { retry, onMissing };
      root.render(
        <PreviewPicturesContext.Provider value={value}>
          <PdfPreview code="demo" generatePdf={generatePdf} params={{ seed: 1 }} page={1} debounceMs={0} />
        </PreviewPicturesContext.Provider>,
      );
    };
    await act(async () => show(0));
    await settleUntil(() => {
      expect(generatePdf).toHaveBeenCalledTimes(1);
      expect(onMissing).toHaveBeenLastCalledWith([{ key: "apple", reason: "failed" }]);
    });

    await act(async () => show(0)); // same params, same retry: nothing new
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(1);

    await act(async () => show(1));
    await settleUntil(() => {
      expect(generatePdf).toHaveBeenCalledTimes(2);
      expect(onMissing).toHaveBeenLastCalledWith([]);
    });
  });

  it("works without a holder", async () => {
    const generatePdf = vi.fn(async () => new Uint8Array([37, 80, 68, 70]));
    await act(async () => root.render(<PdfPreview code="demo" generatePdf={generatePdf} params={{ seed: 2 }} page={1} debounceMs={0} />));
    await settleUntil(() => expect(generatePdf).toHaveBeenCalledTimes(1));
    expect(host.textContent).not.toContain("预览出错");
  });
});

describe("PdfPreview shows the page the document will hold", () => {
  // A 2-D context that records what reaches the shown canvas.
  function fakeContexts() {
    const shown: unknown[] = [];
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
      const canvas = this;
      return {
        clearRect: () => void (canvas.isConnected && shown.push("clear")),
        drawImage: (src: HTMLCanvasElement) => void (canvas.isConnected && shown.push(["draw", src.width])),
      } as unknown as CanvasRenderingContext2D;
    } as never);
    return shown;
  }
  afterEach(() => {
    draw.hold = false;
    draw.waiting.length = 0;
  });

  it("builds with the holder's stamp, and again when the stamp changes", async () => {
    const generatePdf = vi.fn(async (_p: unknown, _o?: GenerateOptions) => new Uint8Array([37, 80, 68, 70]));
    // The stamp part of each build's options (the build adds its own report).
    const stamps = () => generatePdf.mock.calls.map(([, o]) => ({ personalization: o?.personalization, showPersonalization: o?.showPersonalization }));
    const show = (stamp: GenerateOptions | null) =>
      root.render(
        <PreviewStampContext.Provider value={stamp}>
          <PdfPreview code="demo" generatePdf={generatePdf} params={{ seed: 1 }} page={1} debounceMs={0} />
        </PreviewStampContext.Provider>,
      );
    const on = { personalization: { name: "豆豆", date: "2026-12-16" }, showPersonalization: true };
    await act(async () => show(on));
    await settleUntil(() => expect(stamps()).toEqual([on]));
    await act(async () => show({ ...on })); // the same stamp again: nothing new
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(1);
    await act(async () => show({ ...on, showPersonalization: false }));
    await settleUntil(() => expect(generatePdf).toHaveBeenCalledTimes(2));
    await act(async () => show(null));
    await settleUntil(() =>
      expect(stamps()).toEqual([on, { ...on, showPersonalization: false }, { personalization: undefined, showPersonalization: undefined }]),
    );
  });

  it("keeps the shown page until the next one is completely drawn", async () => {
    const shown = fakeContexts();
    const generatePdf = vi.fn(async () => new Uint8Array([37, 80, 68, 70]));
    const show = (seed: number) => root.render(<PdfPreview code="demo" generatePdf={generatePdf} params={{ seed }} page={1} debounceMs={0} />);
    await act(async () => show(1));
    await settleUntil(() => expect(shown).toEqual(["clear", ["draw", host.querySelector("canvas")?.width]]));
    const canvas = host.querySelector("canvas")!;
    const width = canvas.width;

    draw.hold = true;
    shown.length = 0;
    await act(async () => show(2));
    await settleUntil(() => expect(draw.waiting).toHaveLength(1));
    // The second page is being drawn off screen: the shown canvas is untouched meanwhile.
    expect(shown).toEqual([]);
    expect(canvas.width).toBe(width);
    await act(async () => draw.waiting.shift()!());
    await settleUntil(() => expect(shown).toEqual(["clear", ["draw", width]]));
  });
});

describe("PdfPreview builds by its generator's code", () => {
  afterEach(() => {
    setSheetWorkerFactory(null);
    resetSheetWorker();
  });

  it("posts its code to the document worker, whose document it shows; the builder stays on the page", async () => {
    const jobs: SheetJob[] = [];
    class AnsweringWorker {
      onmessage: ((e: { data: SheetReply }) => void) | null = null;
      onerror: (() => void) | null = null;
      postMessage(job: SheetJob) {
        jobs.push(structuredClone(job));
        const missingPictures: MissingPicture[] = [{ key: `${job.code}-picture`, reason: "absent" }];
        setTimeout(() => this.onmessage?.({ data: { id: job.id, bytes: new Uint8Array([37, 80, 68, 70]), missingPictures } }), 0);
      }
      terminate() {}
    }
    vi.stubGlobal("Worker", AnsweringWorker);
    setSheetWorkerFactory(() => new AnsweringWorker() as unknown as Worker);
    try {
      const generatePdf = vi.fn(async () => new Uint8Array([37, 80, 68, 70]));
      const onMissing = vi.fn();
      const show = (code: string) =>
        root.render(
          <PreviewPicturesContext.Provider value={{ retry: 0, onMissing }}>
            <PdfPreview code={code} generatePdf={generatePdf} params={{ seed: 4 }} page={1} debounceMs={0} />
          </PreviewPicturesContext.Provider>,
        );
      await act(async () => show("maze"));
      await settleUntil(() => {
        expect(jobs).toEqual([{ id: expect.any(Number), code: "maze", params: { seed: 4 }, options: {} }]);
        expect(onMissing).toHaveBeenLastCalledWith([{ key: "maze-picture", reason: "absent" }]);
      });
      // another sheet's code with the same params is another document
      await act(async () => show("sudoku"));
      await settleUntil(() => {
        expect(jobs.map((j) => j.code)).toEqual(["maze", "sudoku"]);
        expect(onMissing).toHaveBeenLastCalledWith([{ key: "sudoku-picture", reason: "absent" }]);
      });
      expect(generatePdf).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
