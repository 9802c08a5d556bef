// Closing the window while the viewer's print dialog is open closes it at once: the host ends
// and the dialog goes with it, instead of both waiting until the user answers the dialog.
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";
import { onePagePdf } from "../lib/pdf";
import { descendants, hasEnded, processRef } from "../lib/procs";
import { freePort, waitFor } from "../lib/process";

const run = promisify(execFile);
const TITLE = "禾页 · ze，vaz";
let host: RunningHost;

const blueSquare = "0 0 1 rg 100 100 200 200 re f";

async function xdotool(args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: host.display } });
  return stdout.trim();
}
// What a window manager's close button sends: WM_DELETE_WINDOW (there is no window manager
// on the test's display, and destroying the window from outside is not a close).
const closeWindow = (win: string) =>
  run("python3", ["-c", `
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
d = x.XOpenDisplay(None)
win = int(sys.argv[1])
e = ClientMessage(type=33, window=win, message_type=x.XInternAtom(d, b"WM_PROTOCOLS", 0), format=32)
e.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, win, 0, 0, ctypes.byref(e))
x.XFlush(d)
`, win], { env: { ...process.env, DISPLAY: host.display } });
const visible = async (name: string) => (await xdotool(["search", "--onlyvisible", "--name", name]).catch(() => "")).split("\n").filter(Boolean);
const pidsOf = (comm: string) => [...descendants(host.driverPid())].filter(([, c]) => c === comm).map(([p]) => p);

beforeAll(async () => {
  // A CUPS server nobody listens on: the dialog lists no printers and waits for the user.
  host = await launchHost({ env: { CUPS_SERVER: `127.0.0.1:${await freePort()}` } });
});

afterAll(async () => {
  await host?.stop();
});

test("closing the window while the print dialog is open ends the host and the dialog at once", async () => {
  const file = path.join(host.home.root, "Documents", "sheet.pdf");
  fs.writeFileSync(file, onePagePdf(blueSquare));
  const answer = host.session.invoke("print_pdf_native_dialog", { path: file }).catch((e) => ({ ok: false, value: String(e) }));
  await waitFor("the print dialog", async () => ((await visible("^Print$")).length ? true : undefined), 30_000);
  const [hostPid] = pidsOf("mirelo");
  const [viewerPid] = pidsOf("SumatraPDF");
  expect(hostPid && viewerPid, "the host and its viewer are running").toBeTruthy();
  // Named by start time too: once one has ended, a later process can have its id.
  const hostProcess = processRef(hostPid!);
  const viewerProcess = processRef(viewerPid!);

  const [window] = await visible(`^${TITLE}$`);
  expect(window, "the host's window").toBeTruthy();
  await closeWindow(window);

  // Nobody answers the dialog: both end because the window was closed.
  const withOutput = (e: unknown) => {
    throw new Error(`${String(e)}\n--- the host's output ---\n${host.output().slice(-6000)}`);
  };
  await waitFor("the host to end", async () => (hasEnded(hostProcess) ? true : undefined), 30_000).catch(withOutput);
  await waitFor("the viewer to end", async () => (hasEnded(viewerProcess) ? true : undefined), 30_000).catch(withOutput);
  // The X server takes the dialog down once it reads that its client is gone, a moment after the
  // viewer ended; on a loaded machine that moment can be long.
  await waitFor("the print dialog to go", async () => ((await visible("^Print$")).length === 0 ? true : undefined), 30_000).catch(withOutput);
  expect(host.output()).toContain("[print_pdf_native_dialog] window closed while the dialog was open; not waiting for it");
  await Promise.race([answer, new Promise((r) => setTimeout(r, 5000))]);
});
