// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  isShell: vi.fn(() => true),
  invoke: vi.fn<(cmd: string, args?: unknown) => Promise<unknown>>(),
}));
vi.mock("./shellOps", () => shell);

import { getPreferredPrinter, listPrinters, preferredPrinterKey, readPrinters, setPreferredPrinter, statusLabel } from "./printers";

beforeEach(() => localStorage.clear());
afterEach(() => {
  vi.restoreAllMocks();
  shell.invoke.mockReset();
  shell.isShell.mockReturnValue(true);
});

describe("preferred printer", () => {
  it.each([
    [null, null],
    ["", null],
    ["   ", null],
    [" HP LaserJet ", " HP LaserJet "],
  ])("stored %j reads as %j", (stored, expected) => {
    if (stored !== null) localStorage.setItem(preferredPrinterKey, stored);
    expect(getPreferredPrinter()).toBe(expected);
  });

  it("stores a name and removes the key for null or empty", () => {
    setPreferredPrinter("Office");
    expect(localStorage.getItem("mirelo.printer.preferred")).toBe("Office");
    setPreferredPrinter(null);
    expect(localStorage.getItem(preferredPrinterKey)).toBeNull();
    setPreferredPrinter("Office");
    setPreferredPrinter("");
    expect(localStorage.getItem(preferredPrinterKey)).toBeNull();
  });

  it("reads null and stores nothing when storage throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("blocked");
    });
    expect(getPreferredPrinter()).toBeNull();
    expect(() => setPreferredPrinter("x")).not.toThrow();
  });
});

describe("listPrinters", () => {
  it("is empty outside the shell without asking the host", async () => {
    shell.isShell.mockReturnValue(false);
    await expect(listPrinters()).resolves.toEqual([]);
    expect(shell.invoke).not.toHaveBeenCalled();
  });

  it("answers the host's list and logs its length", async () => {
    const log = vi.spyOn(console, "info").mockImplementation(() => {});
    const list = [
      { name: "Office", status: "idle", is_default: true },
      { name: "Lab", status: "disabled", is_default: false },
    ];
    shell.invoke.mockResolvedValue(list);
    await expect(listPrinters()).resolves.toEqual(list);
    expect(shell.invoke).toHaveBeenCalledWith("list_printers");
    expect(log).toHaveBeenCalledWith("[printers] list count=", 2);
  });

  it("answers an empty list when the command rejects", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    shell.invoke.mockRejectedValue("powershell spawn failed: x");
    await expect(listPrinters()).resolves.toEqual([]);
    expect(warn).toHaveBeenCalledWith("[printers] list_printers failed", "powershell spawn failed: x");
  });

  it("labels unknown states as unknown", () => {
    expect(statusLabel("disabled").label).toBe("离线 / 暂停");
    expect(statusLabel("jammed")).toEqual({ label: "状态未知", color: "#D97706" });
    expect(statusLabel("constructor").label).toBe("状态未知");
  });
});

describe("readPrinters", () => {
  it("gives the list, or null when it could not be asked", async () => {
    const list = [{ name: "Office", status: "idle", is_default: true }];
    shell.invoke.mockResolvedValueOnce(list).mockRejectedValueOnce("powershell spawn failed: x");
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await expect(readPrinters()).resolves.toEqual(list);
    await expect(readPrinters()).resolves.toBeNull();
    shell.isShell.mockReturnValue(false);
    await expect(readPrinters()).resolves.toBeNull();
  });
});
