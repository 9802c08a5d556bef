// @vitest-environment jsdom
// When the page starts its document worker: not at load, but when a first document is likely.
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";

// The factory the module registers is kept; starting makes its worker once, as sheetBuild does.
let factory: (() => Worker) | null = null;
let made: Worker | null = null;
const started = vi.fn(() => {
  if (!made && factory && typeof Worker !== "undefined") made = factory();
});
vi.mock("../framework/sheetBuild", () => ({
  setSheetWorkerFactory: (f: () => Worker) => (factory = f),
  startSheetWorker: started,
}));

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

// Each test loads the module afresh; the listeners a copy put on the document are taken off after
// its test, so a copy that never started cannot answer in the next one, whatever the order.
let added: Parameters<Document["addEventListener"]>[] = [];
const addToDocument = document.addEventListener.bind(document);
let recording: MockInstance | null = null;

beforeEach(() => {
  vi.useFakeTimers();
  started.mockClear();
  factory = null;
  made = null;
  document.body.innerHTML = "<nav><a href='#'>首页</a></nav>";
  recording = vi.spyOn(document, "addEventListener").mockImplementation((...args: Parameters<Document["addEventListener"]>) => {
    added.push(args);
    addToDocument(...args);
  });
});
afterEach(() => {
  vi.useRealTimers();
  recording?.mockRestore();
  for (const [type, listener, options] of added) document.removeEventListener(type, listener, options);
  added = [];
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

// A document worker as the page sees it: it takes the link, answers the font questions on it the
// way it is told, and records every word the page says there.
class LinkedWorker extends EventTarget {
  static last: LinkedWorker | null = null;
  static answer: "font" | "silent" = "font";
  words: unknown[] = [];
  constructor() {
    super();
    LinkedWorker.last = this;
  }
  postMessage(message: { link: MessagePort }) {
    const port = message.link;
    port.onmessage = (e: MessageEvent) => {
      this.words.push(e.data);
      if ("likely" in e.data || LinkedWorker.answer === "silent") return;
      const { id, want } = e.data as { id: number; want: string };
      port.postMessage(want === "font" ? { id, reply: { ok: true, status: 200, bytes: new Uint8Array([7, 7, 7]).buffer } } : { id, codePoints: new Uint32Array([0x6c49]) });
    };
  }
  terminate() {}
}

describe("the page's font and hints through the document worker", () => {
  const here = vi.fn(async () => new Response(new Uint8Array([1]) as BodyInit, { status: 200 }));
  beforeEach(() => {
    LinkedWorker.last = null;
    LinkedWorker.answer = "font";
    here.mockClear();
    vi.stubGlobal("Worker", LinkedWorker);
    vi.stubGlobal("fetch", here);
    vi.spyOn(console, "log").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("takes the font and its characters from the worker, started for them, and never fetches it", async () => {
    await loadModule();
    const { loadCjkFont } = await import("../framework/fontFetch");
    const { loadCjkCodePoints } = await import("../framework/fonts");
    expect(started).not.toHaveBeenCalled();
    const [bytes, points] = await Promise.all([loadCjkFont(), loadCjkCodePoints()]);
    expect(started).toHaveBeenCalled();
    expect(bytes).toEqual(new Uint8Array([7, 7, 7]));
    expect([...points!]).toEqual([0x6c49]);
    expect(here).not.toHaveBeenCalled();
    expect(LinkedWorker.last!.words).toHaveLength(2);
  });

  it("fetches the font here when the worker fails to run, even while it is asked", async () => {
    LinkedWorker.answer = "silent";
    await loadModule();
    const { loadCjkFont } = await import("../framework/fontFetch");
    const waiting = loadCjkFont();
    await vi.waitFor(() => expect(LinkedWorker.last?.words).toHaveLength(1), { timeout: 10_000 });
    LinkedWorker.last!.dispatchEvent(new Event("error"));
    expect(await waiting).toEqual(new Uint8Array([1]));
    expect(here).toHaveBeenCalledTimes(1);
  });

  it("says a document is likely when the pointer comes to a card again, at most once in a while", async () => {
    const { likelyEveryMs } = await loadModule();
    const { loadCjkFont } = await import("../framework/fontFetch");
    const over = (el: Element) => el.dispatchEvent(new Event("pointerover", { bubbles: true }));
    const el = card();
    over(el); // starts the worker; that is word enough
    vi.advanceTimersByTime(likelyEveryMs);
    over(el);
    over(el.firstElementChild!);
    over(document.querySelector("a")!); // not a card
    vi.advanceTimersByTime(likelyEveryMs);
    over(el);
    // the font's answer comes after every word said before it on the same port
    await loadCjkFont();
    const words = LinkedWorker.last!.words.map((w) => ("likely" in (w as object) ? "likely" : (w as { want: string }).want));
    expect(words).toEqual(["likely", "likely", "font"]);
  });
});
