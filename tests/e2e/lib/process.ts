import { spawn, type ChildProcess, type SpawnOptions } from "node:child_process";
import net from "node:net";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// A free loopback port (asked from the kernel, then released).
export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const addr = srv.address();
      const port = typeof addr === "object" && addr ? addr.port : 0;
      srv.close(() => resolve(port));
    });
  });
}

export function sleep(ms: number): Promise<void> {
  return new Promise((r) => setTimeout(r, ms));
}

const BOUND = Symbol("bound");

// Polls until fn gives a value other than undefined, or throws after timeoutMs: a bound for what
// never comes, generous because a loaded machine makes what does come late. An attempt that
// itself never settles (a call to a hung process) ends at the same bound.
export async function waitFor<T>(what: string, fn: () => Promise<T | undefined>, timeoutMs = 90_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  let last: unknown;
  while (Date.now() < end) {
    let timer: NodeJS.Timeout | undefined;
    const bound = new Promise<typeof BOUND>((resolve) => {
      timer = setTimeout(() => resolve(BOUND), Math.max(0, end - Date.now()));
    });
    let v: T | undefined | typeof BOUND;
    try {
      v = await Promise.race([fn(), bound]);
    } catch (e) {
      last = e;
      v = undefined;
    } finally {
      clearTimeout(timer);
    }
    if (v === BOUND) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}: the last attempt never answered`);
    if (v !== undefined) return v;
    await sleep(100);
  }
  throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${last ? `: ${String(last)}` : ""}`);
}

// A child process whose output is kept for failure messages.
export class Child {
  readonly proc: ChildProcess;
  output = "";
  exited: Promise<{ code: number | null; signal: NodeJS.Signals | null }>;

  constructor(cmd: string, args: string[], opts: SpawnOptions = {}) {
    this.proc = spawn(cmd, args, { stdio: ["ignore", "pipe", "pipe"], ...opts });
    const keep = (d: Buffer) => {
      this.output += d.toString();
      if (this.output.length > 200_000) this.output = this.output.slice(-100_000);
    };
    this.proc.stdout?.on("data", keep);
    this.proc.stderr?.on("data", keep);
    this.exited = new Promise((resolve) => this.proc.once("exit", (code, signal) => resolve({ code, signal })));
  }

  get running(): boolean {
    return this.proc.exitCode === null && this.proc.signalCode === null;
  }

  async stop(timeoutMs = 5000): Promise<void> {
    if (!this.running) return;
    this.proc.kill("SIGTERM");
    const t = sleep(timeoutMs).then(() => "timeout" as const);
    if ((await Promise.race([this.exited, t])) === "timeout") {
      this.proc.kill("SIGKILL");
      await this.exited;
    }
  }
}

// A throw-away home with its own XDG folders, so nothing touches the real user's.
export interface TempHome {
  root: string;
  env: Record<string, string>;
  remove(): void;
}

export function makeTempHome(prefix = "mirelo-e2e-"): TempHome {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const dirs = {
    HOME: root,
    XDG_CONFIG_HOME: path.join(root, ".config"),
    XDG_DATA_HOME: path.join(root, ".local", "share"),
    XDG_CACHE_HOME: path.join(root, ".cache"),
    XDG_STATE_HOME: path.join(root, ".local", "state"),
    XDG_RUNTIME_DIR: path.join(root, "runtime"),
  };
  for (const d of Object.values(dirs)) fs.mkdirSync(d, { recursive: true, mode: 0o700 });
  for (const d of ["Desktop", "Documents", "Downloads"]) fs.mkdirSync(path.join(root, d), { recursive: true });
  return {
    root,
    env: dirs,
    // A web process that is still shutting down may write into its cache meanwhile.
    remove: () => {
      try {
        fs.rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      } catch {
        // left for the system's temp cleaning
      }
    },
  };
}
