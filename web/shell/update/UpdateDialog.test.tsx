// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const bridge = vi.hoisted(() => ({
  checkUpdate: vi.fn<() => Promise<unknown>>(),
  downloadAndInstall: vi.fn<(rid: number, onEvent: (e: unknown) => void) => Promise<void>>(),
  relaunchApp: vi.fn(async () => {}),
  exitApp: vi.fn(async () => {}),
}));
vi.mock("./updaterBridge", () => bridge);

import { lastCheckAtKey, skippedVersionKey, snoozedUntilKey } from "./policy";
import { UpdateDialog } from "./UpdateDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const offer = (body = "修复若干问题", version = "1.2.0") => ({ rid: 3, version, currentVersion: "1.1.0", date: "2026-12-01", body });

let root: Root;
let host: HTMLDivElement;
let infos: string[];

async function mount(delay = 1e9) {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () => root.render(<UpdateDialog autoCheckDelay={delay} />));
}
const flush = () => act(async () => {});
const dialog = () => document.querySelector<HTMLElement>("[data-testid=update-dialog]");
const button = (text: string) =>
  [...document.querySelectorAll("button")].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined;
async function click(el: Element | null | undefined) {
  expect(el).toBeTruthy();
  await act(async () => (el as HTMLElement).click());
}
async function becomeVisible() {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
  await act(async () => document.dispatchEvent(new Event("visibilitychange")));
  await flush();
}

beforeEach(() => {
  localStorage.clear();
  infos = [];
  vi.spyOn(console, "info").mockImplementation((m: string) => void infos.push(m));
  vi.spyOn(console, "warn").mockImplementation((m: string) => void infos.push(m));
  vi.spyOn(console, "error").mockImplementation(() => {});
  bridge.checkUpdate.mockReset();
  bridge.downloadAndInstall.mockReset();
});
afterEach(async () => {
  await act(async () => root.unmount());
  host.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("UpdateDialog schedule", () => {
  it.each([
    [30, false],
    [61, true],
  ])("visibility %d minutes after the last check runs=%s", async (minutes, runs) => {
    bridge.checkUpdate.mockResolvedValue(null);
    localStorage.setItem(lastCheckAtKey, String(Date.now() - minutes * 60_000));
    await mount();
    await becomeVisible();
    expect(bridge.checkUpdate).toHaveBeenCalledTimes(runs ? 1 : 0);
    expect(infos).toContain(runs ? "[update-dialog] check_run source=visibility manual=false" : "[update-dialog] check_throttled source=visibility");
  });

  it("throttles the network coming back to 30 minutes and always runs the start check", async () => {
    vi.useFakeTimers();
    bridge.checkUpdate.mockResolvedValue(null);
    localStorage.setItem(lastCheckAtKey, String(Date.now() - 29 * 60_000));
    await mount(5000);
    await act(async () => window.dispatchEvent(new Event("online")));
    expect(bridge.checkUpdate).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(5000));
    await flush();
    expect(bridge.checkUpdate).toHaveBeenCalledTimes(1);
    expect(infos).toContain("[update-dialog] check_run source=startup manual=false");
  });

  it("shows an automatic offer; skips automatic checks while it is shown", async () => {
    bridge.checkUpdate.mockResolvedValue(offer());
    await mount();
    await becomeVisible();
    expect(dialog()?.dataset.phase).toBe("available");
    expect(dialog()?.textContent).toContain("禾页 v1.2.0 已就绪");
    localStorage.removeItem(lastCheckAtKey);
    await becomeVisible();
    expect(bridge.checkUpdate).toHaveBeenCalledTimes(1);
    expect(infos).toContain("[update-dialog] check_skipped source=visibility reason=dialog_open");
  });

  it("automatic no-update and errors show nothing; manual ones show the info box", async () => {
    bridge.checkUpdate.mockResolvedValue(null);
    await mount();
    await becomeVisible();
    expect(dialog()).toBeNull();
    await act(async () => void (await window.__mireloCheckUpdate!()));
    expect(dialog()?.textContent).toContain("已是最新版本");
    expect(dialog()?.textContent).toContain("你正在使用最新版本，无需更新。");
    // closing the info box by its backdrop stores no snooze
    await click(document.querySelector("[data-testid=update-backdrop]"));
    expect(dialog()).toBeNull();
    expect(localStorage.getItem(snoozedUntilKey)).toBeNull();

    bridge.checkUpdate.mockRejectedValue("endpoint answered garbage");
    localStorage.removeItem(lastCheckAtKey);
    await becomeVisible();
    expect(dialog()).toBeNull();
    expect(infos).toContain("[update-dialog] silent_error msg=endpoint answered garbage");
    const result = await act(async () => window.__mireloCheckUpdate!());
    expect(result).toEqual({ kind: "error", message: "endpoint answered garbage" });
    expect(dialog()?.textContent).toContain("检查更新失败");
    expect(dialog()?.textContent).toContain("endpoint answered garbage");
  });

  it("a skipped version is offered to a manual check only", async () => {
    localStorage.setItem(skippedVersionKey, "1.2.0");
    bridge.checkUpdate.mockResolvedValue(offer());
    await mount();
    await becomeVisible();
    expect(dialog()).toBeNull();
    await act(async () => void (await window.__mireloCheckUpdate!()));
    expect(dialog()?.dataset.phase).toBe("available");
  });

  it("removes the global check when it unmounts", async () => {
    await mount();
    expect(typeof window.__mireloCheckUpdate).toBe("function");
    await act(async () => root.unmount());
    expect(window.__mireloCheckUpdate).toBeUndefined();
    await mount();
  });
});

describe("UpdateDialog actions", () => {
  async function offered(body?: string) {
    bridge.checkUpdate.mockResolvedValue(offer(body));
    await mount();
    await act(async () => void (await window.__mireloCheckUpdate!()));
  }

  it("later snoozes and skip stores the version", async () => {
    await offered();
    await click(button("稍后提醒"));
    expect(Number(localStorage.getItem(snoozedUntilKey))).toBeGreaterThan(Date.now() + 23 * 3600_000);
    await act(async () => void (await window.__mireloCheckUpdate!()));
    await click(button("跳过此版本"));
    expect(localStorage.getItem(skippedVersionKey)).toBe("1.2.0");
    expect(localStorage.getItem(snoozedUntilKey)).toBeNull();
    expect(dialog()).toBeNull();
  });

  it("a forced update is locked, shows its notes with the prefix and offers only exit and update", async () => {
    await offered(" [force] 必须修复的问题");
    expect(dialog()?.textContent).toContain("需要更新到 v1.2.0");
    expect(document.querySelector("[data-testid=update-notes]")?.textContent).toBe("[force] 必须修复的问题");
    expect(button("稍后提醒")).toBeUndefined();
    expect(document.querySelector("[aria-label=关闭]")).toBeNull();
    await click(document.querySelector("[data-testid=update-backdrop]"));
    expect(dialog()?.dataset.phase).toBe("available");
    expect(localStorage.getItem(snoozedUntilKey)).toBeNull();
    await click(button("退出应用"));
    expect(bridge.exitApp).toHaveBeenCalledWith(0);
  });

  it("[FORCE] notes are shown without the prefix and can be declined", async () => {
    await offered("[FORCE] 新功能");
    expect(document.querySelector("[data-testid=update-notes]")?.textContent).toBe("新功能");
    expect(button("稍后提醒")).toBeTruthy();
  });

  it("an unknown total shows 0 % until the end, then 100 %; a refusal turns to the download error", async () => {
    let emit!: (e: unknown) => void;
    let finish!: (err?: unknown) => void;
    bridge.downloadAndInstall.mockImplementation(
      (_rid, onEvent) =>
        new Promise<void>((resolve, reject) => {
          emit = onEvent;
          finish = (err) => (err ? reject(err) : resolve());
        }),
    );
    await offered();
    await click(button("更新并重启"));
    const percent = () => document.querySelector("[data-testid=update-percent]")?.textContent;
    expect(percent()).toBe("0%");
    await act(async () => emit({ event: "Started", data: {} }));
    await act(async () => emit({ event: "Progress", data: { chunkLength: 5000 } }));
    expect(percent()).toBe("0%");
    expect(document.querySelector("[data-testid=update-progress-text]")?.textContent).toBe("正在下载 v1.2.0 ");
    expect(document.querySelector("[aria-label=关闭]")).toBeNull();
    // automatic checks leave a running download alone
    localStorage.removeItem(lastCheckAtKey);
    await becomeVisible();
    expect(infos).toContain("[update-dialog] check_skipped source=visibility reason=dialog_open");
    await act(async () => emit({ event: "Finished" }));
    expect(percent()).toBe("100%");
    expect(document.querySelector<HTMLElement>("[data-testid=update-progress-bar]")?.style.width).toBe("100%");
    await act(async () => finish("签名校验失败：key id 不匹配"));
    expect(dialog()?.dataset.phase).toBe("downloadError");
    expect(dialog()?.textContent).toContain("下载失败");
    expect(document.querySelector("[data-testid=update-error]")?.textContent).toBe("签名校验失败：key id 不匹配");
    expect(button("重试")).toBeTruthy();
    expect(button("稍后再试")).toBeTruthy();
  });

  it("a known total shows the byte counts", async () => {
    let emit!: (e: unknown) => void;
    bridge.downloadAndInstall.mockImplementation((_rid, onEvent) => {
      emit = onEvent;
      return new Promise<void>(() => {});
    });
    await offered();
    await click(button("更新并重启"));
    await act(async () => emit({ event: "Started", data: { contentLength: 2 * 1048576 } }));
    await act(async () => emit({ event: "Progress", data: { chunkLength: 1048576 } }));
    expect(document.querySelector("[data-testid=update-percent]")?.textContent).toBe("50%");
    expect(document.querySelector("[data-testid=update-progress-text]")?.textContent).toBe("正在下载 v1.2.0 （1.0 MB / 2.0 MB）");
  });
});
