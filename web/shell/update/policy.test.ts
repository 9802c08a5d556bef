// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const bridge = vi.hoisted(() => ({
  checkUpdate: vi.fn<() => Promise<unknown>>(),
  downloadAndInstall: vi.fn<(rid: number, onEvent: (e: unknown) => void) => Promise<void>>(),
  relaunchApp: vi.fn(async () => {}),
  exitApp: vi.fn(async () => {}),
}));
vi.mock("./updaterBridge", () => bridge);

import {
  checkForUpdate,
  cleanNotes,
  formatBytes,
  installUpdate,
  isForced,
  lastCheckAtKey,
  lastErrorAtKey,
  lastErrorKey,
  relativeTime,
  skipVersion,
  skippedVersionKey,
  snoozeReminder,
  snoozedUntilKey,
} from "./policy";

const offer = (body = "", version = "1.2.0") => ({ rid: 7, version, currentVersion: "1.1.0", date: "2026-12-01", body });

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  bridge.checkUpdate.mockReset();
  bridge.downloadAndInstall.mockReset();
  bridge.relaunchApp.mockClear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("force rule and notes", () => {
  it.each([
    [" [force] 修复打印", true, "[force] 修复打印"],
    ["[force]\n必须更新", true, "必须更新"],
    ["[FORCE] 新功能", false, "新功能"],
    ["修复 [force]", false, "修复 [force]"],
    ["", false, ""],
  ])("%j forced=%s shows %j", (body, forced, shown) => {
    expect(isForced(body)).toBe(forced);
    expect(cleanNotes(body)).toBe(shown);
  });
});

describe("checkForUpdate", () => {
  it("answers no-update for nothing and clears a stored error", async () => {
    localStorage.setItem(lastErrorKey, "old");
    bridge.checkUpdate.mockResolvedValue(null);
    vi.useFakeTimers({ now: 1_000_000, toFake: ["Date"] });
    expect(await checkForUpdate({ manual: false })).toEqual({ kind: "no-update" });
    expect(localStorage.getItem(lastErrorKey)).toBeNull();
    expect(localStorage.getItem(lastCheckAtKey)).toBe("1000000");
  });

  it("holds back a skipped version only for automatic checks", async () => {
    localStorage.setItem(skippedVersionKey, "1.2.0");
    bridge.checkUpdate.mockResolvedValue(offer("notes"));
    expect(await checkForUpdate({ manual: false })).toEqual({ kind: "skipped", version: "1.2.0" });
    expect(await checkForUpdate({ manual: true })).toMatchObject({ kind: "available", forceUpdate: false });
    // another version is not held back
    bridge.checkUpdate.mockResolvedValue(offer("notes", "1.3.0"));
    expect(await checkForUpdate({ manual: false })).toMatchObject({ kind: "available" });
  });

  it("snoozes every version for 24 hours, then offers again", async () => {
    vi.useFakeTimers({ now: 5_000_000_000, toFake: ["Date"] });
    bridge.checkUpdate.mockResolvedValue(offer("notes"));
    snoozeReminder();
    const until = 5_000_000_000 + 24 * 3600 * 1000;
    expect(localStorage.getItem(snoozedUntilKey)).toBe(String(until));
    vi.setSystemTime(5_000_000_000 + 23 * 3600 * 1000);
    expect(await checkForUpdate({ manual: false })).toEqual({ kind: "snoozed", version: "1.2.0", until });
    expect(await checkForUpdate({ manual: true })).toMatchObject({ kind: "available" });
    vi.setSystemTime(5_000_000_000 + 25 * 3600 * 1000);
    expect(await checkForUpdate({ manual: false })).toMatchObject({ kind: "available" });
  });

  it("offers a forced update (note with a leading space) despite skip and snooze; [FORCE] is not forced", async () => {
    skipVersion("1.2.0");
    snoozeReminder();
    bridge.checkUpdate.mockResolvedValue(offer(" [force] 安全修复"));
    expect(await checkForUpdate({ manual: false })).toMatchObject({ kind: "available", forceUpdate: true });
    bridge.checkUpdate.mockResolvedValue(offer("[FORCE] 安全修复"));
    // skipVersion removed the snooze, the skip still holds
    expect(await checkForUpdate({ manual: false })).toEqual({ kind: "skipped", version: "1.2.0" });
  });

  it("runs one check at a time: a manual call joins a running automatic one and gets its result", async () => {
    localStorage.setItem(skippedVersionKey, "1.2.0");
    let answer!: (v: unknown) => void;
    bridge.checkUpdate.mockReturnValue(new Promise((r) => (answer = r)));
    const auto = checkForUpdate({ manual: false });
    const manual = checkForUpdate({ manual: true });
    expect(manual).toBe(auto);
    answer(offer("notes"));
    expect(await manual).toEqual({ kind: "skipped", version: "1.2.0" });
    expect(bridge.checkUpdate).toHaveBeenCalledTimes(1);
    bridge.checkUpdate.mockResolvedValue(null);
    await checkForUpdate({ manual: true });
    expect(bridge.checkUpdate).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a shell error", () => Promise.reject("update endpoint answered 500"), "update endpoint answered 500"],
    ["garbage", () => Promise.resolve("<html>oops</html>"), "更新服务返回了无法识别的内容"],
    ["a list", () => Promise.resolve([1, 2]), "更新服务返回了无法识别的内容"],
    ["a bad version", () => Promise.resolve({ ...offer(), version: "latest" }), "更新服务返回的版本号无效：latest"],
    ["the same version", () => Promise.resolve({ ...offer(), version: "1.1.0" }), "更新服务给出的版本 v1.1.0 不比当前版本 v1.1.0 新"],
    ["an older version", () => Promise.resolve({ ...offer(), version: "1.0.9" }), "更新服务给出的版本 v1.0.9 不比当前版本 v1.1.0 新"],
    ["a pre-release of the current", () => Promise.resolve({ ...offer(), version: "1.1.0-beta.1" }), "不比当前版本"],
  ])("fails with a clear message on %s and stores it", async (_name, answer, message) => {
    vi.useFakeTimers({ now: 42_000, toFake: ["Date"] });
    bridge.checkUpdate.mockImplementation(answer);
    const r = await checkForUpdate({ manual: true });
    expect(r.kind).toBe("error");
    expect(r.kind === "error" && r.message).toContain(message);
    expect(localStorage.getItem(lastErrorKey)).toContain(message);
    expect(localStorage.getItem(lastErrorAtKey)).toBe("42000");
    expect(localStorage.getItem(lastCheckAtKey)).toBe("42000");
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining("[updater] check_failed err="));
  });
});

describe("installUpdate", () => {
  type Ev = { event: string; data?: Record<string, unknown> };
  const run = async (events: Ev[]) => {
    bridge.downloadAndInstall.mockImplementation(async (_rid, onEvent) => {
      for (const e of events) onEvent(e);
    });
    const reports: number[][] = [];
    await installUpdate(offer(), (p, d, t) => reports.push([p, d, t]));
    return reports;
  };

  it("reports percent of a known total, then 100 at the end, and relaunches", async () => {
    localStorage.setItem(skippedVersionKey, "1.1.5");
    localStorage.setItem(snoozedUntilKey, "99999999999999");
    const reports = await run([
      { event: "Started", data: { contentLength: 1000 } },
      { event: "Progress", data: { chunkLength: 333 } },
      { event: "Progress", data: { chunkLength: 667 } },
      { event: "Progress", data: { chunkLength: 50 } },
      { event: "Finished" },
    ]);
    expect(reports).toEqual([
      [0, 0, 1000],
      [33, 333, 1000],
      [100, 1000, 1000],
      [100, 1050, 1000],
      [100, 1050, 1000],
    ]);
    expect(bridge.downloadAndInstall).toHaveBeenCalledWith(7, expect.any(Function));
    expect(bridge.relaunchApp).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(skippedVersionKey)).toBeNull();
    expect(localStorage.getItem(snoozedUntilKey)).toBeNull();
  });

  it("shows 0 % for an unknown total until the end, then 100 %", async () => {
    const reports = await run([
      { event: "Started", data: {} },
      { event: "Progress", data: { chunkLength: 4096 } },
      { event: "Progress", data: { chunkLength: 4096 } },
      { event: "Finished" },
    ]);
    expect(reports).toEqual([
      [0, 0, 0],
      [100, 8192, 0],
    ]);
  });

  it("rejects without relaunching when the shell refuses the package", async () => {
    bridge.downloadAndInstall.mockRejectedValue("signature verification failed");
    await expect(installUpdate(offer(), () => {})).rejects.toBe("signature verification failed");
    expect(bridge.relaunchApp).not.toHaveBeenCalled();
  });
});

describe("relativeTime and formatBytes", () => {
  const now = 10_000_000_000;
  it.each([
    [0, "从未检查"],
    [now + 5000, "刚刚"],
    [now - 59_999, "刚刚"],
    [now - 60_000, "1 分钟前"],
    [now - 59 * 60_000 - 59_000, "59 分钟前"],
    [now - 3_600_000, "1 小时前"],
    [now - 23 * 3_600_000 - 3_599_000, "23 小时前"],
    [now - 86_400_000, "1 天前"],
    [now - 10 * 86_400_000, "10 天前"],
  ])("relativeTime(%d)", (t, text) => expect(relativeTime(t, now)).toBe(text));

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [15 * 1048576 + 524288, "15.5 MB"],
  ])("formatBytes(%d)", (n, text) => expect(formatBytes(n)).toBe(text));
});
