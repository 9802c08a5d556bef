// Keys for a dialog of the host's (a file chooser, the viewer's print dialog) on the test's display.
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { waitFor } from "./process";

const run = promisify(execFile);

export async function xdotool(display: string, args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: display } });
  return stdout.trim();
}

export async function windowShown(display: string, win: string): Promise<boolean> {
  const all = await xdotool(display, ["search", "--onlyvisible", "--name", ""]).catch(() => "");
  return all.split("\n").includes(win);
}

/**
 * Sends `keys` (xdotool argument lists) to `win` until it has closed. A dialog just mapped, or one
 * still filling its list, may not act on keys yet and nothing on the display tells when it will,
 * so the keys are sent again while it stays open: they must mean the same the second time
 * (Escape, Return, select-all then type). Each round waits longer; the whole has one bound.
 *   await keysUntilClosed(display, win, [["key", "Escape"]]);
 */
export async function keysUntilClosed(display: string, win: string, keys: string[][], boundMs = 120_000): Promise<number> {
  const end = Date.now() + boundMs;
  for (let round = 1; ; round++) {
    await xdotool(display, ["windowfocus", "--sync", win]).catch(() => "");
    for (const k of keys) await xdotool(display, k).catch(() => "");
    const wait = Math.min(5000 * round, 15_000, Math.max(1, end - Date.now()));
    try {
      await waitFor(`window ${win} to close`, async () => ((await windowShown(display, win)) ? undefined : true), wait);
      return round;
    } catch {
      if (!(await windowShown(display, win))) return round;
      if (Date.now() >= end) throw new Error(`window ${win} was still open after ${boundMs} ms and ${round} rounds of ${JSON.stringify(keys)}`);
    }
  }
}
