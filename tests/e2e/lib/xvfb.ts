import fs from "node:fs";
import net from "node:net";
import { Child, sleep } from "./process";

// A private X server. -noreset: by default the server resets when its last client leaves, and a
// reset drops every client still in its handshake, so a host that starts its successor and then
// ends (the update's relaunch) could take the new one's connection with it; a desktop session,
// which always has other clients, never resets.
//
// The display number is chosen here, not by the server (-displayfd). A server that picks its own
// number takes no lock file and checks only its network namespace's abstract sockets, so servers
// of suites in other namespaces all take :0 and each replaces the others' socket file in
// /tmp/.X11-unix, which every namespace shares, and removes it when it ends. A named display takes
// the lock file first and gives up before it touches any socket when another server holds it.
export interface Xvfb {
  display: string;
  pid: number;
  /** What the server printed (its stderr), for failure messages. */
  output(): string;
  stop(): Promise<void>;
}

// Far above where xvfb-run -a (from :99) and self-numbered servers (from :0) look.
const FIRST = 700;
const SPAN = 200;

export function socketPath(display: string): string {
  return `/tmp/.X11-unix/X${display.slice(1)}`;
}

// The process id the display's lock file names, or 0 when there is none.
export function lockOwner(display: string): number {
  try {
    return Number(fs.readFileSync(`/tmp/.X${display.slice(1)}-lock`, "utf8").trim());
  } catch {
    return 0;
  }
}

// Whether the server listens on its socket file yet (a probe that connects and leaves at once;
// the server is started with -noreset, so its leaving changes nothing).
function listening(file: string): Promise<boolean> {
  return new Promise((resolve) => {
    const sock = net.createConnection(file);
    sock.once("connect", () => {
      sock.destroy();
      resolve(true);
    });
    sock.once("error", () => resolve(false));
  });
}

async function tryDisplay(n: number, screen: string): Promise<Xvfb | "taken"> {
  const display = `:${n}`;
  const child = new Child("Xvfb", [display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  // "close", not "exit": only then has all its stderr been read, where "already active" stands.
  const closed = new Promise<void>((resolve) => child.proc.once("close", () => resolve()));
  const end = Date.now() + 15_000;
  while (Date.now() < end) {
    if (!child.running) {
      await closed;
      if (/already active/.test(child.output)) return "taken";
      throw new Error(`Xvfb ${display} exited (${child.proc.exitCode ?? child.proc.signalCode}): ${child.output}`);
    }
    // Until the lock names our server, a server on the socket file may be another suite's that
    // holds the number, which ours is about to find and leave to it: a host started then would
    // draw on that suite's display and end with it.
    if (lockOwner(display) === child.proc.pid && (await listening(socketPath(display)))) {
      return { display, pid: child.proc.pid ?? 0, output: () => child.output, stop: () => child.stop() };
    }
    await sleep(20);
  }
  await child.stop();
  throw new Error(`Xvfb ${display} did not listen within 15 s: ${child.output}`);
}

export async function startXvfb(screen = "1920x1200x24"): Promise<Xvfb> {
  // Suites start at different numbers, so they seldom meet on one.
  const offset = process.pid % SPAN;
  for (let i = 0; i < SPAN; i++) {
    const got = await tryDisplay(FIRST + ((offset + i) % SPAN), screen);
    if (got !== "taken") return got;
  }
  throw new Error(`every X display from :${FIRST} to :${FIRST + SPAN - 1} is taken`);
}
