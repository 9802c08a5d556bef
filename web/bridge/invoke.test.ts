import { afterEach, describe, expect, test, vi } from "vitest";
import { Channel, invoke, isShell } from "./index";

type W = Record<string, unknown>;
const g = globalThis as unknown as { window?: W };

afterEach(() => {
  delete g.window;
});

function fakeShell() {
  const calls: unknown[][] = [];
  const channels = new Map<number, (m: unknown) => void>();
  let next = 1;
  g.window = {
    __MIRELO_IPC__: {
      invoke: vi.fn((cmd: string, args: unknown, options: unknown) => {
        calls.push([cmd, JSON.parse(JSON.stringify(args instanceof Uint8Array ? { bytes: args.length } : args)), options]);
        if (cmd === "fail") return Promise.reject("Command fail not found");
        if (cmd === "throws") return Promise.reject(new Error("boom"));
        return Promise.resolve({ echoed: cmd });
      }),
      channel: (onmessage: (m: unknown) => void) => {
        const id = next++;
        channels.set(id, onmessage);
        return { id, onmessage, toJSON: () => `__CHANNEL__:${id}`, close: () => channels.delete(id) };
      },
    },
  };
  return { calls, emit: (id: number, m: unknown) => channels.get(id)?.(m), channels };
}

describe("outside the shell", () => {
  test("isShell is false and invoke rejects with a string", async () => {
    expect(isShell()).toBe(false);
    await expect(invoke("greet", { name: "x" })).rejects.toBe("not running in the desktop shell: greet");
    expect(new Channel().toJSON()).toMatch(/^__CHANNEL__:local-/);
  });

  test("either global marks the shell", () => {
    g.window = { __MIRELO__: {} };
    expect(isShell()).toBe(true);
  });
});

describe("inside the shell", () => {
  test("invoke passes name, arguments and options through", async () => {
    const shell = fakeShell();
    expect(isShell()).toBe(true);
    await expect(invoke("greet", { name: "小明" })).resolves.toEqual({ echoed: "greet" });
    await invoke("plugin:fs|write_file", new Uint8Array(3), { headers: { path: "a%20b" } });
    await invoke("list_printers");
    expect(shell.calls).toEqual([
      ["greet", { name: "小明" }, undefined],
      ["plugin:fs|write_file", { bytes: 3 }, { headers: { path: "a%20b" } }],
      ["list_printers", {}, undefined],
    ]);
  });

  test("rejections are one error string", async () => {
    fakeShell();
    await expect(invoke("fail")).rejects.toBe("Command fail not found");
    await expect(invoke("throws")).rejects.toBe("Error: boom");
  });

  test("a channel serialises to its id and gets the host's messages in order", () => {
    const shell = fakeShell();
    const seen: unknown[] = [];
    const ch = new Channel<{ event: string }>((m) => seen.push(m.event));
    const args = JSON.parse(JSON.stringify({ onEvent: ch, rid: 4 }));
    expect(args).toEqual({ onEvent: "__CHANNEL__:1", rid: 4 });
    shell.emit(1, { event: "Started" });
    shell.emit(1, { event: "Progress" });
    shell.emit(1, { event: "Finished" });
    expect(seen).toEqual(["Started", "Progress", "Finished"]);
    ch.close();
    expect(shell.channels.size).toBe(0);
  });
});
