// A minimal W3C WebDriver client over fetch: enough to drive the host's window.
import { Child, freePort, waitFor } from "./process";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecb";

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

// Longer than the session's script and page-load bounds (60 s), shorter than a test's: a command
// the driver never answers fails here, by name, instead of holding the test to its own limit.
const COMMAND_BOUND_MS = 150_000;
// A screenshot of a page that keeps painting comes within a second or two.
const SCREENSHOT_BOUND_MS = 30_000;

async function call(base: string, method: string, path: string, body?: unknown, timeoutMs = COMMAND_BOUND_MS): Promise<any> {
  let res: Response;
  let text: string;
  const signal = AbortSignal.timeout(timeoutMs);
  try {
    res = await fetch(base + path, {
      method,
      signal,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    text = await res.text();
  } catch (e) {
    if (signal.aborted) throw new Error(`WebDriver ${method} ${path}: no answer within ${timeoutMs} ms`);
    throw e;
  }
  let json: any;
  try {
    json = JSON.parse(text);
  } catch {
    throw new Error(`WebDriver ${method} ${path}: HTTP ${res.status}: ${text}`);
  }
  if (!res.ok || (json.value && typeof json.value === "object" && "error" in json.value && !(ELEMENT in json.value))) {
    throw new WebDriverError(json.value?.error ?? String(res.status), json.value?.message ?? text);
  }
  return json.value;
}

export class WebDriverSession {
  constructor(
    readonly base: string,
    readonly id: string,
  ) {}

  private cmd(method: string, path: string, body?: unknown, timeoutMs?: number) {
    return call(this.base, method, `/session/${this.id}${path}`, body, timeoutMs);
  }

  title(): Promise<string> {
    return this.cmd("GET", "/title");
  }
  url(): Promise<string> {
    return this.cmd("GET", "/url");
  }
  navigate(url: string): Promise<void> {
    return this.cmd("POST", "/url", { url });
  }
  refresh(): Promise<void> {
    return this.cmd("POST", "/refresh", {});
  }
  execute<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.cmd("POST", "/execute/sync", { script, args });
  }
  // The script's last argument is the callback that ends it.
  executeAsync<T = unknown>(script: string, args: unknown[] = []): Promise<T> {
    return this.cmd("POST", "/execute/async", { script, args });
  }
  setTimeouts(t: { script?: number; pageLoad?: number; implicit?: number }): Promise<void> {
    return this.cmd("POST", "/timeouts", t);
  }
  windowRect(): Promise<{ x: number; y: number; width: number; height: number }> {
    return this.cmd("GET", "/window/rect");
  }
  setWindowRect(r: { width?: number; height?: number; x?: number; y?: number }): Promise<{ width: number; height: number }> {
    return this.cmd("POST", "/window/rect", r);
  }
  // The window draws without GPU compositing, and then WebKit answers a screenshot only after the
  // page's next paint, which a settled page never has. A one-pixel mark in the corner, its alpha
  // changing between two values that both round to nothing, repaints it until the picture comes.
  async screenshot(): Promise<Buffer> {
    await this.execute(
      `const m = document.createElement("div");
       m.id = "__mirelo_shot_mark";
       m.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
       document.documentElement.appendChild(m);
       let odd = false;
       window.__mireloShotTicker = setInterval(() => {
         odd = !odd;
         m.style.background = odd ? "rgba(0,0,0,0.001)" : "rgba(0,0,0,0.002)";
       }, 20);`,
    );
    try {
      return Buffer.from(await this.cmd("GET", "/screenshot", undefined, SCREENSHOT_BOUND_MS), "base64");
    } finally {
      await this.execute(`clearInterval(window.__mireloShotTicker); document.getElementById("__mirelo_shot_mark")?.remove();`).catch(
        () => undefined,
      );
    }
  }
  async delete(): Promise<void> {
    await call(this.base, "DELETE", `/session/${this.id}`);
  }

  // Runs invoke(cmd, args) in the page and reports how it settled.
  invoke(cmd: string, args?: unknown): Promise<{ ok: boolean; value: unknown }> {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__MIRELO_IPC__.invoke(cmd, args === null ? undefined : args)
         .then((value) => done({ ok: true, value }), (value) => done({ ok: false, value }));`,
      [cmd, args === undefined ? null : args],
    );
  }
}

// The test displays have no GPU: Skia's GPU worker on Mesa's software driver was seen to crash
// the web process in the long sheets suite, which therefore paints with the CPU renderer. Not for
// every suite: with it a relaunched host sometimes never answered the driver's session request.
export const SOFTWARE_DISPLAY = { WEBKIT_SKIA_ENABLE_CPU_RENDERING: "1" };

// WebKitWebDriver on a free port, with the environment the browser it launches inherits.
export class WebDriverServer {
  private constructor(
    readonly child: Child,
    readonly base: string,
  ) {}

  static async start(env: Record<string, string>): Promise<WebDriverServer> {
    const port = await freePort();
    const child = new Child("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env: { ...process.env, ...env },
    });
    const base = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", async () => {
      if (!child.running) throw new Error(`WebKitWebDriver exited: ${child.output}`);
      const res = await fetch(`${base}/status`).catch(() => undefined);
      return res?.ok ? true : undefined;
    });
    return new WebDriverServer(child, base);
  }

  async newSession(binary: string, args: string[] = [], timeoutMs?: number): Promise<WebDriverSession> {
    const value = await call(this.base, "POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary, args },
        },
      },
    }, timeoutMs);
    return new WebDriverSession(this.base, value.sessionId);
  }

  stop(): Promise<void> {
    return this.child.stop();
  }
}
