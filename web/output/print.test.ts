// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  isShell: vi.fn(() => true),
  invoke: vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>(),
  mkdir: vi.fn<(path: string, o: unknown) => Promise<void>>(),
  writeFile: vi.fn<(path: string, bytes: Uint8Array, o?: unknown) => Promise<void>>(),
  resolveDirectory: vi.fn<(dir: number) => Promise<string>>(),
  joinPath: vi.fn<(...parts: string[]) => Promise<string>>(),
}));
const fw = vi.hoisted(() => ({ pdfToImages: vi.fn<(b: Uint8Array, o?: unknown) => Promise<Uint8Array[]>>() }));
vi.mock("./shellOps", () => ({ ...shell, BaseDirectory: { AppCache: 16, Download: 7 } }));
vi.mock("./framework", () => fw);

import { printInPage, printPdf, printStyleId, printZoneId } from "./print";

const pdf = new Uint8Array([37, 80, 68, 70, 45]);
const pages = (n: number) => Array.from({ length: n }, (_, i) => new Uint8Array([137, 80, 78, 71, i]));
let urls: string[];
let revoked: string[];
let downloads: string[];
let printSpy: ReturnType<typeof vi.fn>;
let logs: string[];

function zone(): HTMLElement | null {
  return document.getElementById(printZoneId);
}

// jsdom loads no images: settle each one by hand, as a browser would.
async function settleImages(kind: "load" | "error" = "load") {
  await vi.waitFor(() => expect(zone()).not.toBeNull());
  for (const img of zone()!.querySelectorAll("img")) img.dispatchEvent(new Event(kind));
  await vi.waitFor(() => expect(printSpy).toHaveBeenCalled());
}

beforeEach(() => {
  urls = [];
  revoked = [];
  downloads = [];
  logs = [];
  let n = 0;
  URL.createObjectURL = vi.fn(() => {
    const u = `blob:test/${++n}`;
    urls.push(u);
    return u;
  });
  URL.revokeObjectURL = vi.fn((u: string) => void revoked.push(u));
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push(this.download);
  });
  printSpy = vi.fn();
  window.print = printSpy as unknown as typeof window.print;
  for (const level of ["info", "warn"] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logs.push(args.map(String).join(" ")));
  }
  shell.isShell.mockReturnValue(true);
  shell.mkdir.mockResolvedValue(undefined);
  shell.writeFile.mockResolvedValue(undefined);
  shell.resolveDirectory.mockResolvedValue("/home/u/.cache/dore.mirelo.app");
  shell.joinPath.mockImplementation(async (...parts) => parts.join("/"));
  shell.invoke.mockResolvedValue("printed");
  fw.pdfToImages.mockResolvedValue(pages(3));
});
afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
  vi.useRealTimers();
  for (const m of [...Object.values(shell), fw.pdfToImages]) m.mockReset();
  zone()?.remove();
});

describe("printPdf in the shell", () => {
  it.each([
    ["mirelo-arithmetic-1.pdf", "mirelo-arithmetic-1.pdf"],
    ["sheet", "sheet.pdf"],
    ["a.pdf.pdf", "a.pdf.pdf"],
    ["../../etc/x", ".._.._etc_x.pdf"],
  ])("writes %s to prints/%s under the cache folder and opens the viewer", async (given, stored) => {
    await expect(printPdf(pdf, given)).resolves.toBe(true);
    expect(shell.mkdir).toHaveBeenCalledWith("prints", { baseDir: 16, recursive: true });
    expect(shell.writeFile).toHaveBeenCalledWith(`prints/${stored}`, pdf, { baseDir: 16 });
    expect(shell.resolveDirectory).toHaveBeenCalledWith(16);
    expect(shell.joinPath).toHaveBeenCalledWith("/home/u/.cache/dore.mirelo.app", "prints", stored);
    expect(shell.invoke.mock.calls).toEqual([
      ["print_pdf_native_dialog", { path: `/home/u/.cache/dore.mirelo.app/prints/${stored}` }],
    ]);
    expect(logs).toContain("[exportTools] native print dialog state= printed");
    expect(fw.pdfToImages).not.toHaveBeenCalled();
  });

  it.each([
    ["printed", true],
    ["cancelled", false],
  ] as const)("a viewer answer of %s resolves %s and tries no other road", async (answer, result) => {
    shell.invoke.mockResolvedValue(answer);
    await expect(printPdf(pdf, "a.pdf")).resolves.toBe(result);
    expect(shell.invoke.mock.calls.map((c) => c[0])).toEqual(["print_pdf_native_dialog"]);
    expect(fw.pdfToImages).not.toHaveBeenCalled();
    expect(printSpy).not.toHaveBeenCalled();
  });

  it.each([
    ["Lab 打印机", { printer: "Lab 打印机" }],
    [null, {}],
    ["", {}],
    [undefined, { printer: "Stored" }],
  ])("hands the printer %j to the viewer's dialog (none given: the stored one)", async (printer, extra) => {
    localStorage.setItem("mirelo.printer.preferred", "Stored");
    await printPdf(pdf, "a.pdf", { printer });
    expect(shell.invoke.mock.calls).toEqual([
      ["print_pdf_native_dialog", { path: "/home/u/.cache/dore.mirelo.app/prints/a.pdf", ...extra }],
    ]);
  });

  it("goes on when the print folder cannot be created", async () => {
    shell.mkdir.mockRejectedValue("exists");
    await expect(printPdf(pdf, "a.pdf")).resolves.toBe(true);
    expect(shell.invoke).toHaveBeenCalledWith("print_pdf_native_dialog", expect.anything());
  });

  it("falls to the default program when the viewer is missing", async () => {
    shell.invoke.mockImplementation(async (cmd) => {
      if (cmd === "print_pdf_native_dialog") throw "SumatraPDF sidecar not found at /app/SumatraPDF; reinstall or rebuild bundle";
      return "opened";
    });
    await expect(printPdf(pdf, "a.pdf")).resolves.toBe(true);
    const path = "/home/u/.cache/dore.mirelo.app/prints/a.pdf";
    expect(shell.invoke.mock.calls.map((c) => c[0])).toEqual(["print_pdf_native_dialog", "open_pdf_external"]);
    expect(shell.invoke).toHaveBeenLastCalledWith("open_pdf_external", { path });
    expect(logs).toContain(
      `[exportTools] native print dialog failed path=${path} err=SumatraPDF sidecar not found at /app/SumatraPDF; reinstall or rebuild bundle, fallback to open_pdf_external`,
    );
    expect(fw.pdfToImages).not.toHaveBeenCalled();
  });

  it("prints inside the page when both native roads fail", async () => {
    shell.invoke.mockRejectedValue(new Error("start spawn failed: x"));
    const done = printPdf(pdf, "a.pdf");
    await settleImages();
    expect(logs.some((l) => l.startsWith("[exportTools] open_pdf_external also failed, fallback to iframe print"))).toBe(true);
    window.dispatchEvent(new Event("afterprint"));
    await expect(done).resolves.toBe(true);
    expect(printSpy).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["write", () => shell.writeFile.mockRejectedValue("forbidden path")],
    ["resolve", () => shell.resolveDirectory.mockRejectedValue("no cache folder")],
  ])("goes straight to the page when the %s step fails", async (_step, fail) => {
    fail();
    const done = printPdf(pdf, "a.pdf");
    await settleImages();
    window.dispatchEvent(new Event("afterprint"));
    await expect(done).resolves.toBe(true);
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(logs.some((l) => l.startsWith("[exportTools] write pdf for native dialog failed"))).toBe(true);
  });

  it("prints inside the page outside the shell, without touching files", async () => {
    shell.isShell.mockReturnValue(false);
    const done = printPdf(pdf, "a");
    await settleImages();
    window.dispatchEvent(new Event("afterprint"));
    await expect(done).resolves.toBe(true);
    expect(shell.mkdir).not.toHaveBeenCalled();
    expect(shell.writeFile).not.toHaveBeenCalled();
    expect(fw.pdfToImages).toHaveBeenCalledWith(pdf, { scale: 3 });
  });
});

describe("printInPage", () => {
  it("prints one image per page and leaves no zone or URL behind after printing", async () => {
    const done = printInPage(pdf, "a.pdf");
    await vi.waitFor(() => expect(zone()).not.toBeNull());
    const imgs = [...zone()!.querySelectorAll("img")];
    expect(imgs.map((i) => i.getAttribute("src"))).toEqual(["blob:test/1", "blob:test/2", "blob:test/3"]);
    expect(zone()!.parentElement).toBe(document.body);
    expect(printSpy).not.toHaveBeenCalled();
    imgs[0].dispatchEvent(new Event("load"));
    imgs[1].dispatchEvent(new Event("error"));
    await Promise.resolve();
    expect(printSpy).not.toHaveBeenCalled();
    imgs[2].dispatchEvent(new Event("load"));
    await vi.waitFor(() => expect(printSpy).toHaveBeenCalledTimes(1));
    expect(logs).toContain("[exportTools] triggering window.print() pages= 3");
    window.dispatchEvent(new Event("afterprint"));
    await expect(done).resolves.toBe(true);
    expect(zone()).toBeNull();
    expect(revoked.sort()).toEqual([...urls].sort());
    expect(downloads).toEqual([]);
  });

  it("sets up one print style with page breaks after all but the last image", async () => {
    for (let i = 0; i < 2; i++) {
      const done = printInPage(pdf, "a.pdf");
      await settleImages();
      window.dispatchEvent(new Event("afterprint"));
      await done;
    }
    const styles = document.querySelectorAll(`#${printStyleId}`);
    expect(styles.length).toBe(1);
    const css = styles[0].textContent ?? "";
    expect(css).toMatch(/#qz-print-zone img \{[^}]*break-after: page/);
    expect(css).toMatch(/#qz-print-zone img:last-child \{[^}]*break-after: auto/);
    expect(css).toMatch(/height: auto; max-height: 100vh; object-fit: contain/);
    expect(css).toContain("@page { size: A4 portrait; margin: 0; }");
  });

  it("cleans up after 60 seconds without an end-of-printing event, once", async () => {
    vi.useFakeTimers();
    const done = printInPage(pdf, "a.pdf");
    await vi.waitFor(() => expect(zone()).not.toBeNull());
    for (const img of zone()!.querySelectorAll("img")) img.dispatchEvent(new Event("load"));
    await vi.waitFor(() => expect(printSpy).toHaveBeenCalled());
    await vi.advanceTimersByTimeAsync(59_000);
    expect(zone()).not.toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    await expect(done).resolves.toBe(true);
    expect(zone()).toBeNull();
    expect(revoked).toHaveLength(3);
    window.dispatchEvent(new Event("afterprint"));
    expect(revoked).toHaveLength(3);
  });

  it("cleans up at once when the print dialog throws", async () => {
    printSpy.mockImplementation(() => {
      throw new Error("print blocked");
    });
    const done = printInPage(pdf, "a.pdf");
    await settleImages();
    await expect(done).resolves.toBe(true);
    expect(zone()).toBeNull();
    expect(revoked).toHaveLength(3);
    expect(logs.some((l) => l.startsWith("[exportTools] window.print() threw"))).toBe(true);
  });

  it.each([
    ["rendering fails", () => fw.pdfToImages.mockRejectedValue(new Error("bad pdf")), "[exportTools] pdf->image failed, fallback to download"],
    ["no page renders", () => fw.pdfToImages.mockResolvedValue([]), "[exportTools] no pages rendered, fallback to download"],
  ])("downloads the PDF when %s", async (_case, arrange, line) => {
    arrange();
    await expect(printInPage(pdf, "a.pdf")).resolves.toBe(true);
    expect(downloads).toEqual(["a.pdf"]);
    expect(printSpy).not.toHaveBeenCalled();
    expect(zone()).toBeNull();
    expect(logs.some((l) => l.startsWith(line))).toBe(true);
  });
});
