// @vitest-environment jsdom
// When the page starts its document worker: not at load, but when a first document is likely.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const started = vi.fn();
vi.mock("../framework/sheetBuild", () => ({ setSheetWorkerFactory: () => {}, startSheetWorker: started }));

async function loadModule() {
  vi.resetModules();
  return import("./sheetWorkerStart");
}

function card(): HTMLElement {
  const el = document.createElement("div");
  el.dataset.testid = "template-card";
  el.innerHTML = "<span>口算练习</span>";
  document.body.append(el);
  return el;
}

beforeEach(() => {
  vi.useFakeTimers();
  started.mockClear();
  document.body.innerHTML = "<nav><a href='#'>首页</a></nav>";
});
afterEach(() => {
  vi.useRealTimers();
});

describe("starting the document worker", () => {
  it.each<[string, () => void]>([
    ["the pointer reaches a template card", () => card().firstElementChild!.dispatchEvent(new Event("pointerover", { bubbles: true }))],
    ["a template card takes the focus", () => card().dispatchEvent(new FocusEvent("focusin", { bubbles: true }))],
    ["the user presses the pointer anywhere", () => document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }))],
    ["the user presses a key", () => document.dispatchEvent(new KeyboardEvent("keydown", { key: "a" }))],
  ])("starts it once when %s", async (_name, act) => {
    await loadModule();
    document.querySelector("a")!.dispatchEvent(new Event("pointerover", { bubbles: true }));
    expect(started).not.toHaveBeenCalled(); // not at load, nor over anything but a card
    act();
    expect(started).toHaveBeenCalledTimes(1);
    act();
    document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    vi.advanceTimersByTime(60_000);
    expect(started).toHaveBeenCalledTimes(1);
  });

  it("starts it once the page has stood idle a while after load", async () => {
    const { idleStartMs } = await loadModule();
    vi.advanceTimersByTime(idleStartMs - 100);
    expect(started).not.toHaveBeenCalled();
    vi.advanceTimersByTime(2100); // the idle callback's own wait included
    expect(started).toHaveBeenCalledTimes(1);
  });
});
