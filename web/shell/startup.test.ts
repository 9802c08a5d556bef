import { beforeEach, describe, expect, it, vi } from "vitest";

const calls = vi.hoisted(() => ({ log: [] as string[], signedIn: false }));
vi.mock("../service/device", () => ({
  registerCurrentDevice: vi.fn(async () => void calls.log.push("register")),
  bindCurrentDevice: vi.fn(async () => void calls.log.push("bind")),
}));
vi.mock("../service/children", () => ({
  useChildStore: { getState: () => ({ refresh: async () => void calls.log.push("children") }) },
}));
vi.mock("../service/session", () => ({
  installAuthHooks: vi.fn(() => void calls.log.push("hooks")),
  clearSession: vi.fn(() => void calls.log.push("clear")),
  useSessionStore: { getState: () => ({ isAuthenticated: calls.signedIn }) },
}));

async function start() {
  vi.resetModules();
  const { startApp } = await import("./startup");
  startApp();
  startApp(); // a second mount does nothing more
  await new Promise((r) => setTimeout(r, 0));
}

beforeEach(() => {
  calls.log = [];
});

describe("start-up", () => {
  it("signed out: hooks, then registration only", async () => {
    calls.signedIn = false;
    await start();
    expect(calls.log).toEqual(["hooks", "register"]);
  });

  it("signed in: hooks, registration then binding, and the children", async () => {
    calls.signedIn = true;
    await start();
    expect(calls.log[0]).toBe("hooks");
    expect(calls.log.slice().sort()).toEqual(["bind", "children", "hooks", "register"]);
    expect(calls.log.indexOf("register")).toBeLessThan(calls.log.indexOf("bind"));
  });

  it("session expiry logs and clears the session", async () => {
    calls.signedIn = false;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await start();
    const { installAuthHooks } = await import("../service/session");
    const [{ onSessionExpired }] = vi.mocked(installAuthHooks).mock.calls.at(-1)!;
    onSessionExpired();
    expect(warn).toHaveBeenCalledWith("[app] session_expired");
    expect(calls.log.at(-1)).toBe("clear");
    warn.mockRestore();
  });
});
