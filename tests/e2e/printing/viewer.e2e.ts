// The print and device commands through the real host under Xvfb: the viewer beside the host
// shows its print dialog, the test cancels it, and the command answers "cancelled".
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { onePagePdf } from "../lib/pdf";
import { keysUntilClosed } from "../lib/keys";
import { freePort, waitFor } from "../lib/process";

const run = promisify(execFile);
let host: RunningHost;

// One A4 page with a blue square.
const blueSquare = "0 0 1 rg 100 100 200 200 re f";

async function xdotool(args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: host.display } });
  return stdout.trim();
}

beforeAll(async () => {
  // A CUPS server nobody listens on: the listing must come back empty, not hang or fail.
  host = await launchHost({ env: { CUPS_SERVER: `127.0.0.1:${await freePort()}` } });
});

afterAll(async () => {
  await host?.stop();
});

describe("print_pdf_native_dialog", () => {
  test("shows the viewer's print dialog; a cancel answers cancelled", async () => {
    const file = path.join(host.home.root, "Documents", "练习 $HOME `id` it's.pdf");
    fs.writeFileSync(file, onePagePdf(blueSquare));
    const answer = host.session.invoke("print_pdf_native_dialog", { path: file });

    const dialog = await waitFor(
      "the print dialog",
      async () => (await xdotool(["search", "--onlyvisible", "--name", "^Print$"]).catch(() => "")) || undefined,
      30_000,
    );
    const id = dialog.split("\n")[0];
    expect(await xdotool(["getwindowname", id])).toBe("Print");
    await keysUntilClosed(host.display, id, [["key", "Escape"]]);

    expect(await answer).toEqual({ ok: true, value: "cancelled" });
    expect(host.output()).toContain(`[print_pdf_native_dialog] win path=${file}`);
    expect(host.output()).toContain("SumatraPDF: cancelled");
    expect(host.output()).toContain("[print_pdf_native_dialog] SumatraPDF dialog cancelled");
  });

  test("a missing file is the viewer's own failure, logged with its exit code", async () => {
    const file = path.join(host.home.root, "no such file.pdf");
    expect(await host.session.invoke("print_pdf_native_dialog", { path: file })).toEqual({ ok: true, value: "printed" });
    expect(host.output()).toContain("[print_pdf_native_dialog] SumatraPDF non-zero exit code=Some(1)");
  });
});

describe("printers and device", () => {
  test("list_printers answers an empty list when CUPS cannot be reached", async () => {
    expect(await host.session.invoke("list_printers", { unknown: 1 })).toEqual({ ok: true, value: [] });
  });

  test("get_device_info gives the machine's identifier and this system's version line", async () => {
    // Serialised in the page: the driver's own transfer does not keep member order.
    const text = await host.session.executeAsync<string>(
      `const done = arguments[0];
       window.__MIRELO_IPC__.invoke("get_device_info").then((v) => done(JSON.stringify(v)), (e) => done("error: " + e));`,
    );
    const info = JSON.parse(text) as { device_id: string; platform: string; os_version: string };
    expect(Object.keys(info)).toEqual(["device_id", "platform", "os_version"]);
    expect(info.platform).toBe("linux");
    const pretty = /^PRETTY_NAME="?([^"\n]*)"?$/m.exec(fs.readFileSync("/etc/os-release", "utf8"))?.[1];
    if (pretty) expect(info.os_version).toBe(pretty);
    else expect(info.os_version.length).toBeGreaterThan(0);
    expect(info.device_id).toMatch(/^qz_[0-9a-f]{32}$|^qzf_[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$/);
    expect(await host.session.invoke("get_device_id")).toEqual({ ok: true, value: info.device_id });
  });
});
