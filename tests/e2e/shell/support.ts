// What the shell suites need: the local service on a free port, the built page on a static
// server, and headless Chromium whose calls to the built-in service host reach that service.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium, type Browser, type BrowserContext, type Page, type Request } from "playwright-core";
import { localService, repoRoot, webDist } from "../lib/paths";
import { Child, freePort, makeTempHome, waitFor, type TempHome } from "../lib/process";

export const builtServiceHost = (process.env.VITE_SERVICE_HOST || "http://127.0.0.1:10003").replace(/\/+$/, "");
export const artifactsDir = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "shell");

export interface Service {
  base: string;
  outbox: string;
  child: Child;
  home: TempHome;
  stop(): Promise<void>;
  /** The last code mailed to this address. */
  codeFor(email: string): Promise<string>;
}

export async function startService(extraArgs: string[] = []): Promise<Service> {
  if (!fs.existsSync(localService)) throw new Error(`local service not built: ${localService}`);
  const home = makeTempHome("mirelo-shell-e2e-");
  const port = await freePort();
  const data = path.join(home.root, "service");
  const outbox = path.join(home.root, "outbox.log");
  const child = new Child(
    localService,
    ["--port", String(port), "--data", data, "--outbox", outbox, ...extraArgs],
    { env: { ...process.env, ...home.env } },
  );
  const base = `http://127.0.0.1:${port}`;
  await waitFor("local service", async () => (child.output.includes("listening on") ? true : undefined), 20_000).catch(
    (e) => {
      throw new Error(`${String(e)}\n${child.output}`);
    },
  );
  return {
    base,
    outbox,
    child,
    home,
    stop: async () => {
      await child.stop();
      home.remove();
    },
    codeFor: (email) =>
      waitFor(`code for ${email}`, async () => {
        if (!fs.existsSync(outbox)) return undefined;
        const lines = fs.readFileSync(outbox, "utf8").trim().split("\n").reverse();
        const line = lines.find((l) => l.includes(`to=${email} `));
        return line ? /code=(\d{6})/.exec(line)?.[1] : undefined;
      }, 10_000),
  };
}

const types: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".ttf": "font/ttf",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
};

export interface StaticSite {
  origin: string;
  close(): Promise<void>;
}

// A copy of web/dist (so a rebuild during the run changes nothing), served with the history
// fallback to index.html.
export async function serveDist(): Promise<StaticSite> {
  if (!fs.existsSync(path.join(webDist, "index.html"))) throw new Error(`page not built: ${webDist}`);
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-shell-dist-"));
  fs.cpSync(webDist, copy, { recursive: true });
  const root = path.resolve(copy);
  const server = http.createServer((req, res) => {
    let file = path.resolve(root, "." + decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      file = path.join(root, "index.html");
    }
    res.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file)
      .on("error", () => res.destroy())
      .pipe(res);
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", () => r()));
  const addr = server.address();
  const port = typeof addr === "object" && addr ? addr.port : 0;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise((r) =>
        server.close(() => {
          fs.rmSync(copy, { recursive: true, force: true });
          r();
        }),
      ),
  };
}

export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.MIRELO_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
  });
}

export interface Tab {
  context: BrowserContext;
  page: Page;
  logs: string[];
  /** Paths of the service calls the page made, in order. */
  calls: string[];
  /** The page's requests that have neither finished nor failed yet, for a failure's message. */
  pending(): string[];
}

export interface CannedAnswer {
  status?: number;
  body: string;
  /** The answer waits for this, so a test sees the page while a call is still out. */
  held?: Promise<void>;
}

export interface TabOptions {
  /** Answers a service path itself instead of passing it on (undefined passes it on). */
  answer?: (path: string) => CannedAnswer | undefined;
  /** Local storage entries present before the page's script runs. */
  storage?: Record<string, string>;
  /** While it answers true, every service call fails as a refused connection would. */
  unreachable?: () => boolean;
}

// A fresh context (own storage) whose service calls go to this run's service.
export async function openTab(browser: Browser, service: Service, options: TabOptions = {}): Promise<Tab> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "zh-CN" });
  const logs: string[] = [];
  const calls: string[] = [];
  await context.route(`${builtServiceHost}/**`, async (route) => {
    const url = route.request().url();
    const pathname = new URL(url).pathname;
    calls.push(pathname);
    if (options.unreachable?.()) {
      await route.abort("connectionrefused");
      return;
    }
    const canned = options.answer?.(pathname);
    if (canned) {
      if (canned.held) await canned.held;
      await route.fulfill({
        status: canned.status ?? 200,
        body: canned.body,
        headers: { "content-type": "application/json", "access-control-allow-origin": "*" },
      });
      return;
    }
    await route.continue({ url: service.base + url.slice(builtServiceHost.length) });
  });
  if (options.storage) {
    await context.addInitScript((entries: Record<string, string>) => {
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, options.storage);
  }
  const page = await context.newPage();
  page.on("console", (m) => logs.push(m.text()));
  page.on("pageerror", (e) => logs.push(`pageerror: ${e.message}`));
  const open = new Set<Request>();
  context.on("request", (r) => open.add(r));
  context.on("requestfinished", (r) => open.delete(r));
  context.on("requestfailed", (r) => open.delete(r));
  const pending = () => [...open].map((r) => `${r.resourceType()} ${r.url()}`);
  return { context, page, logs, calls, pending };
}

export async function signIn(tab: Tab, site: StaticSite, service: Service, email: string): Promise<void> {
  const { page } = tab;
  await page.goto(`${site.origin}/login`);
  await page.getByPlaceholder("name@example.com").fill(email);
  await page.getByRole("button", { name: "发送验证码" }).click();
  await page.getByText("验证码已发送").waitFor();
  const code = await service.codeFor(email);
  await page.getByPlaceholder("6 位数字").fill(code);
  await page.getByRole("button", { name: "登 录 / 注 册" }).click();
  await page.waitForURL(`${site.origin}/`);
}

export async function screenshot(page: Page, name: string): Promise<string> {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, name);
  await page.screenshot({ path: file });
  return file;
}

/** Uncaught errors seen by the page, render errors caught by the router included. */
export function pageErrors(tab: Tab): string[] {
  return tab.logs.filter((l) => l.startsWith("pageerror:") || l.includes("ErrorBoundary"));
}
