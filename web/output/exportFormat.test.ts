// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { exportFormatKey, getExportFormat, setExportFormat } from "./exportFormat";

describe("export format storage", () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  it("reads pdf when nothing or anything but image is stored", () => {
    expect(getExportFormat()).toBe("pdf");
    for (const v of ["pdf", "IMAGE", "png", ""]) {
      localStorage.setItem(exportFormatKey, v);
      expect(getExportFormat()).toBe("pdf");
    }
  });

  it("keeps the chosen format under its key", () => {
    setExportFormat("image");
    expect(localStorage.getItem("mirelo.export.preferred_format")).toBe("image");
    expect(getExportFormat()).toBe("image");
    setExportFormat("pdf");
    expect(getExportFormat()).toBe("pdf");
  });

  it("ignores storage that throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    expect(() => setExportFormat("image")).not.toThrow();
    expect(getExportFormat()).toBe("pdf");
  });
});
