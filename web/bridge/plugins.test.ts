import { afterEach, describe, expect, it } from "vitest";
import * as app from "./app";
import * as dialog from "./dialog";
import * as fs from "./fs";
import * as opener from "./opener";
import * as path from "./path";
import * as proc from "./process";

type Call = { cmd: string; args: unknown; options?: { headers?: Record<string, string> } };

function record(answer: (cmd: string) => unknown = () => null): Call[] {
  const calls: Call[] = [];
  (globalThis as any).window = {
    __MIRELO_IPC__: {
      invoke: async (cmd: string, args: unknown, options?: Call["options"]) => {
        calls.push({ cmd, args, options });
        const a = answer(cmd);
        if (a instanceof Error) throw a.message;
        return a;
      },
    },
  };
  return calls;
}

afterEach(() => {
  delete (globalThis as any).window;
});

describe("plugin wrappers", () => {
  it("send the host's command names and argument shapes", async () => {
    const calls = record((cmd) => (cmd === "plugin:app|version" ? "0.2.0" : cmd === "plugin:path|join" ? "/a/b" : null));
    expect(await app.getVersion()).toBe("0.2.0");
    expect(await path.join("/a", "b")).toBe("/a/b");
    await path.resolveDirectory(path.BaseDirectory.AppCache);
    await fs.mkdir("prints", { baseDir: path.BaseDirectory.AppCache, recursive: true });
    await dialog.save({ defaultPath: "/d/x.pdf", filters: [{ name: "PDF 文档", extensions: ["pdf"] }] });
    await dialog.open({ directory: true, title: "t" });
    await opener.openUrl("https://example.com");
    await proc.exit(3);
    await proc.relaunch();
    expect(calls.map((c) => [c.cmd, c.args])).toEqual([
      ["plugin:app|version", undefined],
      ["plugin:path|join", { paths: ["/a", "b"] }],
      ["plugin:path|resolve_directory", { directory: 16 }],
      ["plugin:fs|mkdir", { path: "prints", options: { baseDir: 16, recursive: true } }],
      ["plugin:dialog|save", { options: { defaultPath: "/d/x.pdf", filters: [{ name: "PDF 文档", extensions: ["pdf"] }] } }],
      ["plugin:dialog|open", { options: { directory: true, title: "t" } }],
      ["plugin:opener|open_url", { url: "https://example.com" }],
      ["plugin:process|exit", { code: 3 }],
      ["plugin:process|restart", undefined],
    ]);
    expect(path.BaseDirectory.Download).toBe(7);
  });

  it("writeFile sends raw bytes with the URI-encoded path and JSON options headers", async () => {
    const calls = record();
    const bytes = new Uint8Array([1, 2, 3]);
    await fs.writeFile("prints/答案 a.pdf", bytes, { baseDir: path.BaseDirectory.AppCache });
    expect(calls[0].cmd).toBe("plugin:fs|write_file");
    expect(calls[0].args).toBe(bytes);
    expect(calls[0].options?.headers).toEqual({
      path: "prints%2F%E7%AD%94%E6%A1%88%20a.pdf",
      options: '{"baseDir":16}',
    });
  });

  it("pass the host's rejection text through", async () => {
    record(() => new Error("forbidden path: /etc/x"));
    await expect(fs.writeFile("/etc/x", new Uint8Array())).rejects.toBe("forbidden path: /etc/x");
  });
});
