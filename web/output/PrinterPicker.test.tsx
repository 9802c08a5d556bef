// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const list = vi.hoisted(() => ({ listPrinters: vi.fn() }));
vi.mock("./printers", async (orig) => ({ ...(await orig<typeof import("./printers")>()), listPrinters: list.listPrinters }));

import { pickerNotice, PrinterPicker, type PrinterPickerProps } from "./PrinterPicker";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const printers = [
  { name: "Office", status: "idle", is_default: true },
  { name: "Lab", status: "disabled", is_default: false },
  { name: "Hall", status: "printing", is_default: false },
  { name: "Old", status: "weird", is_default: false },
];
let root: Root;
let host: HTMLDivElement;
const onPicked = vi.fn();
const onClose = vi.fn();

async function render(props: Partial<PrinterPickerProps> = {}) {
  await act(async () => {
    root.render(<PrinterPicker open onPicked={onPicked} onClose={onClose} {...props} />);
  });
}
function row(title: string): HTMLButtonElement {
  const b = [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')].find((r) => r.textContent?.startsWith(title));
  if (!b) throw new Error(`no row ${title}`);
  return b;
}
function btn(text: string): HTMLButtonElement {
  const b = [...document.querySelectorAll("button")].find((x) => x.textContent?.trim() === text || x.getAttribute("aria-label") === text);
  if (!b) throw new Error(`no button ${text}`);
  return b;
}
async function click(el: HTMLElement) {
  await act(async () => el.click());
}
const checked = () => [...document.querySelectorAll('[role="radio"][aria-checked="true"]')].map((r) => r.textContent);

beforeEach(() => {
  localStorage.clear();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  list.listPrinters.mockResolvedValue(printers);
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.clearAllMocks();
  vi.restoreAllMocks();
});

describe("pickerNotice", () => {
  it.each([
    ["preferred-unavailable", "HP", "amber", "上次选的打印机「HP」当前不可用，换一个再试。"],
    ["preferred-unavailable", undefined, "amber", "上次选的打印机当前不可用，换一个再试。"],
    ["no-preference", undefined, "amber", "尚未选过打印机，或系统默认打印机不可用，请先选一台。"],
    ["print-failed", "HP", "red", "刚才那次打印失败了，可能是打印机离线。换一台或检查打印机后重试。"],
  ] as const)("%s with hint %s", (reason, hint, tone, text) => {
    expect(pickerNotice(reason, hint)).toEqual({ tone, text });
  });

  it("shows no notice for the default reason", () => {
    expect(pickerNotice("default", "HP")).toBeNull();
  });
});

describe("PrinterPicker", () => {
  it("shows nothing while closed and lists nothing", async () => {
    await render({ open: false });
    expect(host.innerHTML).toBe("");
    expect(list.listPrinters).not.toHaveBeenCalled();
  });

  it("lists the printers with their states and the default badge", async () => {
    await render({ reason: "print-failed" });
    expect(document.body.textContent).toContain("4 台打印机");
    expect(row("Office").textContent).toBe("Office可用系统默认");
    expect(row("Lab").textContent).toBe("Lab离线 / 暂停");
    expect(row("Hall").textContent).toBe("Hall正在打印");
    expect(row("Old").textContent).toBe("Old状态未知");
    expect(document.querySelector('[role="note"]')?.textContent).toContain("刚才那次打印失败了");
    expect(checked()).toEqual(["使用系统默认不指定打印机，由系统选择"]);
  });

  it("cannot select a disabled printer", async () => {
    await render();
    expect(row("Lab").disabled).toBe(true);
    await click(row("Lab"));
    expect(checked()[0]).toContain("使用系统默认");
  });

  it("saves the chosen printer and reports it", async () => {
    await render();
    await click(row("Hall"));
    await click(btn("保存并使用"));
    expect(localStorage.getItem("mirelo.printer.preferred")).toBe("Hall");
    expect(onPicked).toHaveBeenCalledWith("Hall");
    expect(console.info).toHaveBeenCalledWith("[printer-picker] saved preferred=", "Hall");
  });

  it("saving the system default removes the stored name", async () => {
    localStorage.setItem("mirelo.printer.preferred", "Office");
    await render();
    expect(checked()[0]).toContain("Office");
    await click(row("使用系统默认"));
    await click(btn("保存并使用"));
    expect(localStorage.getItem("mirelo.printer.preferred")).toBeNull();
    expect(onPicked).toHaveBeenCalledWith(null);
    expect(console.info).toHaveBeenCalledWith("[printer-picker] saved preferred=", "(system default)");
  });

  it("keeps a stored printer that is gone: no row is checked, saving stores it again", async () => {
    localStorage.setItem("mirelo.printer.preferred", "Gone");
    await render();
    expect(checked()).toEqual([]);
    await click(btn("保存并使用"));
    expect(localStorage.getItem("mirelo.printer.preferred")).toBe("Gone");
    expect(onPicked).toHaveBeenCalledWith("Gone");
  });

  it("cancel, close and backdrop store nothing", async () => {
    localStorage.setItem("mirelo.printer.preferred", "Office");
    await render();
    await click(row("Hall"));
    await click(btn("取消"));
    await click(btn("关闭"));
    await click(document.querySelector<HTMLElement>('[data-testid="printer-picker-backdrop"]')!);
    expect(onClose).toHaveBeenCalledTimes(3);
    expect(onPicked).not.toHaveBeenCalled();
    expect(localStorage.getItem("mirelo.printer.preferred")).toBe("Office");
  });

  it("shows the scan line and disables refresh while loading, and counts 0 when listing gives nothing", async () => {
    let answer: (v: unknown) => void = () => {};
    list.listPrinters.mockReturnValueOnce(new Promise((r) => (answer = r)));
    await render();
    expect(document.body.textContent).toContain("扫描中...");
    expect(btn("刷新").disabled).toBe(true);
    await act(async () => answer([]));
    expect(document.body.textContent).toContain("0 台打印机");
    expect(btn("刷新").disabled).toBe(false);
    await click(btn("刷新"));
    expect(list.listPrinters).toHaveBeenCalledTimes(2);
  });
});
