// The suites' X server across a hand-over: an update's relaunch starts the new host while the old
// one still holds the display, then the old one leaves. The newcomer, still in its connection
// handshake when the last running client goes, must keep its connection. And the server a suite
// is given is its own, also when another suite's holds the number it tried first.
import fs from "node:fs";
import net from "node:net";
import { afterAll, beforeAll, expect, test } from "vitest";
import { Child, waitFor } from "../lib/process";
import { lockOwner, socketPath, startXvfb, type Xvfb } from "../lib/xvfb";

let xvfb: Xvfb;

beforeAll(async () => {
  xvfb = await startXvfb("640x480x24");
});

afterAll(async () => {
  await xvfb?.stop();
});

// The sockets the server holds: one more per client it has accepted, and that one gone once it has
// closed the client's socket (other descriptors come and go as it compiles its keymap).
function serverSockets(): Set<string> {
  const dir = `/proc/${xvfb.pid}/fd`;
  const out = new Set<string>();
  for (const fd of fs.readdirSync(dir)) {
    try {
      const target = fs.readlinkSync(`${dir}/${fd}`);
      if (target.startsWith("socket:")) out.add(target);
    } catch {
      // closed while listed
    }
  }
  return out;
}
const added = (now: Set<string>, before: Set<string>) => [...now].filter((s) => !before.has(s));

// An X connection setup request (little-endian, protocol 11.0, no authorization) and the first
// byte of the server's answer: 1 is success; a connection the server closed gives null, and no
// answer within the bound gives "no answer".
function finishHandshake(sock: net.Socket): Promise<number | null | "no answer"> {
  return new Promise((resolve) => {
    let done = false;
    const bound = setTimeout(() => end("no answer"), 30_000);
    const end = (v: number | null | "no answer") => {
      if (!done) {
        done = true;
        clearTimeout(bound);
        resolve(v);
      }
    };
    sock.once("data", (d: Buffer) => end(d[0]));
    sock.once("close", () => end(null));
    sock.once("error", () => end(null));
    const setup = Buffer.alloc(12);
    setup.write("l", 0, "latin1");
    setup.writeUInt16LE(11, 2);
    sock.write(setup);
  });
}

test("a client still in its handshake when the last running client leaves keeps its connection", async () => {
  const before = serverSockets();
  // The running client: xprop has finished its own handshake once it prints the root's properties.
  const running = new Child("xprop", ["-display", xvfb.display, "-root", "-spy"], { env: { ...process.env, DISPLAY: xvfb.display } });
  try {
    await waitFor("xprop's first answer", async () => (running.output.length > 0 ? true : undefined), 30_000);
    const [runningSocket] = await waitFor("the running client's socket", async () => {
      const a = added(serverSockets(), before);
      return a.length === 1 ? a : undefined;
    }, 30_000);
    const withRunning = serverSockets();
    const newcomer = net.createConnection(socketPath(xvfb.display));
    await new Promise<void>((resolve, reject) => newcomer.once("connect", resolve).once("error", reject));
    await waitFor("the server to accept the newcomer", async () => (added(serverSockets(), withRunning).length > 0 ? true : undefined), 30_000);
    running.proc.kill("SIGKILL");
    await running.exited;
    // Once the server has closed the running client's socket it has seen it leave; a server that
    // resets then closes the newcomer's too.
    await waitFor("the server to see the running client leave", async () => (serverSockets().has(runningSocket) ? undefined : true), 30_000);
    expect(await finishHandshake(newcomer), `the server dropped the newcomer\n${xvfb.output()}`).toBe(1);
    newcomer.destroy();
  } finally {
    await running.stop();
  }
});

test("a number another server holds is passed over for a server of the suite's own", async () => {
  // A second server for this file tries the numbers in the same order as the first, so it meets
  // the first one's number held.
  const mine = await startXvfb("640x480x24");
  try {
    expect(mine.display).not.toBe(xvfb.display);
    expect(lockOwner(mine.display)).toBe(mine.pid);
    const sock = net.createConnection(socketPath(mine.display));
    await new Promise<void>((resolve, reject) => sock.once("connect", resolve).once("error", reject));
    expect(await finishHandshake(sock), "the server given answers").toBe(1);
    sock.destroy();
    expect(fs.existsSync(`/proc/${mine.pid}`), "the server given still runs").toBe(true);
  } finally {
    await mine.stop();
  }
});
