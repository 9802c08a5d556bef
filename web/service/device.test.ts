import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Answer, type SentRequest } from "./testFetch";

const fake = vi.hoisted(() => ({
  fetch: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>),
  invoke: undefined as unknown as (cmd: string) => Promise<unknown>,
}));
vi.mock("./transport", () => ({ loadFetch: () => Promise.resolve(fake.fetch!) }));
vi.mock("./host", () => ({ invoke: (cmd: string) => fake.invoke(cmd), isShell: () => true }));

type DeviceModule = typeof import("./device");
let device: DeviceModule;
let sent: SentRequest[];
let calls: string[];

const info = { device_id: "dev-1", platform: "windows", os_version: "Windows 11" };

function setup(opts: { info?: unknown; version?: string | Error; bind?: Answer[] } = {}) {
  calls = [];
  let infoAnswer: unknown = opts.info ?? info;
  fake.invoke = async (cmd) => {
    calls.push(cmd);
    if (cmd === "get_device_info") {
      if (infoAnswer instanceof Error) throw infoAnswer;
      return infoAnswer;
    }
    if (cmd === "plugin:app|version") {
      if (opts.version instanceof Error) throw opts.version;
      return opts.version ?? "1.2.3";
    }
    throw new Error(`unexpected ${cmd}`);
  };
  const binds = [...(opts.bind ?? [])];
  const f = fakeFetch((req) => (req.url.endsWith("/device/bind") ? (binds.shift() ?? json({ code: 0 })) : json({ code: 0 })));
  fake.fetch = f.fn;
  sent = f.sent;
  return { setInfo: (v: unknown) => (infoAnswer = v) };
}
const paths = () => sent.map((r) => r.url.replace(/^.*\/device\//, ""));

beforeEach(async () => {
  vi.resetModules();
  device = await import("./device");
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("registration", () => {
  it.each([
    ["windows", "windows"],
    ["mac", "mac"],
    ["linux", "mac"],
  ])("platform %s is sent as %s", async (platform, expected) => {
    setup({ info: { ...info, platform } });
    await device.registerCurrentDevice();
    expect(JSON.parse(sent[0].body!)).toEqual({
      device_id: "dev-1",
      platform: expected,
      app_version: "1.2.3",
      os_version: "Windows 11",
    });
  });

  it("sends 0.0.0 when the shell has no version and does not ask again", async () => {
    setup({ version: new Error("no app plugin") });
    await device.registerCurrentDevice();
    await device.loadDeviceInfo();
    expect(JSON.parse(sent[0].body!).app_version).toBe("0.0.0");
    expect(calls.filter((c) => c === "plugin:app|version")).toHaveLength(1);
    expect(console.warn).toHaveBeenCalledWith("[device] get_app_version_failed err=%o", expect.any(Error));
  });

  it("a failing get_device_info logs and registers nothing", async () => {
    setup({ info: new Error("denied") });
    await device.registerCurrentDevice();
    expect(sent).toHaveLength(0);
    expect(device.currentDeviceId()).toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith("[device] register_failed err=%o", expect.any(Error));
  });
});

describe("binding", () => {
  it("after a registration at start does not register again", async () => {
    setup();
    await device.registerCurrentDevice();
    await device.bindCurrentDevice();
    expect(paths()).toEqual(["register", "bind"]);
    expect(JSON.parse(sent[1].body!)).toEqual({ device_id: "dev-1" });
    expect(calls.filter((c) => c === "get_device_info")).toHaveLength(1);
  });

  it("after a failed start tries the whole chain again", async () => {
    const s = setup({ info: new Error("not yet") });
    await device.registerCurrentDevice();
    s.setInfo(info);
    await device.bindCurrentDevice();
    expect(paths()).toEqual(["register", "bind"]);
  });

  it("without device facts skips the bind", async () => {
    setup({ info: new Error("never") });
    await device.bindCurrentDevice();
    expect(sent).toHaveLength(0);
    expect(console.warn).toHaveBeenCalledWith("[device] bind_skip reason=no_device_id");
  });

  it("a 404 bind registers once more and binds once more", async () => {
    setup({ bind: [json({ code: 404, msg: "unknown device" }), json({ code: 0 })] });
    await device.bindCurrentDevice();
    expect(paths()).toEqual(["register", "bind", "register", "bind"]);
    expect(console.warn).toHaveBeenCalledWith("[device] bind_404_retry device_id=%s", "dev-1");
    expect(console.info).toHaveBeenCalledWith("[device] bound_after_retry device_id=%s", "dev-1");
  });

  it("a second 404 gives up without a third attempt", async () => {
    setup({ bind: [json({ code: 404 }), json({ code: 404 }), json({ code: 0 })] });
    await device.bindCurrentDevice();
    expect(paths()).toEqual(["register", "bind", "register", "bind"]);
    expect(console.warn).toHaveBeenCalledWith("[device] bind_retry_failed err=%o", { code: 404 });
  });

  it.each([[json({ code: 500 })], [new Error("down")]])("other failures are logged (%#)", async (answer) => {
    setup({ bind: [answer] });
    await device.bindCurrentDevice();
    expect(paths()).toEqual(["register", "bind"]);
    expect(console.warn).toHaveBeenCalledWith("[device] bind_failed err=%o", answer instanceof Error ? undefined : { code: 500 });
  });
});
