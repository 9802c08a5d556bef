// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GenerateOptions, MissingPicture } from "./contract";
import { PdfPreview, PreviewPicturesContext, type PreviewPictures } from "./PdfPreview";

vi.mock("./pdfjs", () => ({
  pdfjs: {
    getDocument: () => ({
      promise: Promise.resolve({
        numPages: 1,
        getPage: async () => ({ getViewport: () => ({ width: 595, height: 842 }), render: () => ({ promise: Promise.resolve() }) }),
        destroy: async () => {},
      }),
    }),
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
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
          <PdfPreview generatePdf={generatePdf} params={{ seed: 1 }} page={1} debounceMs={0} />
        </PreviewPicturesContext.Provider>,
      );
    };
    await act(async () => show(0));
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(1);
    expect(onMissing).toHaveBeenLastCalledWith([{ key: "apple", reason: "failed" }]);

    await act(async () => show(0)); // same params, same retry: nothing new
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(1);

    await act(async () => show(1));
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(2);
    expect(onMissing).toHaveBeenLastCalledWith([]);
  });

  it("works without a holder", async () => {
    const generatePdf = vi.fn(async () => new Uint8Array([37, 80, 68, 70]));
    await act(async () => root.render(<PdfPreview generatePdf={generatePdf} params={{ seed: 2 }} page={1} debounceMs={0} />));
    await settle();
    expect(generatePdf).toHaveBeenCalledTimes(1);
    expect(host.textContent).not.toContain("预览出错");
  });
});
