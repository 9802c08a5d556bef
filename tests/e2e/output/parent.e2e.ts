// What a parent meets when printing from the drawer in the real host, with the real viewer beside
// it and a private CUPS server with two queues: a cancelled dialog reports nothing and writes no
// history; the printer chosen in the picker is the one the job goes to; a paused one is warned of.
import { execFile, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { localService, repoRoot } from "../lib/paths";
import { startPrivateCups, type PrivateCups } from "../lib/cups";
import { keysUntilClosed } from "../lib/keys";
import { Child, freePort, sleep, waitFor } from "../lib/process";

const run = promisify(execFile);
const SERVICE_PORT = 10003;
const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;
const EMAIL = "parent-print@example.com";
const artifacts = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "parent");

let tmp: string;
let service: Child;
let cups: PrivateCups | undefined;
let cupsEnv: Record<string, string> = {};
let host: RunningHost;
let token = "";

const queueOut = (file: string) => path.join(tmp, "cups", "out", file);

async function api(pathname: string, body?: unknown): Promise<any> {
  const res = await fetch(SERVICE + pathname, {
    method: body === undefined ? "GET" : "POST",
    headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return res.json();
}

async function signInTokens(): Promise<{ access: string; refresh: string }> {
  const outbox = path.join(tmp, "outbox.log");
  await api("/api/v1/user/send-code", { application_id: 5, type: "email", account: EMAIL });
  const code = await waitFor("sign-in code", async () => {
    if (!fs.existsSync(outbox)) return undefined;
    return /code=(\d{6})/.exec(fs.readFileSync(outbox, "utf8").split("\n").reverse().find((l) => l.includes(`to=${EMAIL} `)) ?? "")?.[1];
  });
  const reply = await api("/api/v1/user/verify-register", { application_id: 5, type: "email", account: EMAIL, verify_code: code });
  const t = reply.token_data ?? reply.data?.token_data;
  return { access: t.access_token, refresh: t.refresh_token };
}

const historyCount = async (): Promise<number> =>
  ((await api("/api/v1/mirelo/history/list?page=1&page_size=100")).data?.list ?? []).length;

const PAGE_HELPERS = `
  window.__t = window.__t || {
    find(label) {
      const norm = (s) => (s || "").trim();
      return [...document.querySelectorAll("button")].find((b) =>
        [b.textContent, b.title, b.getAttribute("aria-label")].some((n) => norm(n) === norm(label)));
    },
    watch() {
      if (window.__toasts) return;
      window.__toasts = [];
      window.__logs = [];
      for (const level of ["log", "info", "warn", "error"]) {
        const orig = console[level].bind(console);
        console[level] = (...a) => { window.__logs.push(a.map(String).join(" ")); orig(...a); };
      }
      new MutationObserver((rs) => { for (const r of rs) for (const n of r.addedNodes)
        if (n instanceof HTMLElement && n.dataset.drawerToast) window.__toasts.push(n.textContent); })
        .observe(document, { childList: true, subtree: true });
    },
  };`;

async function page<T>(body: string, args: unknown[] = []): Promise<T> {
  return host.session.execute<T>(`${PAGE_HELPERS}\n${body}`, args);
}
async function until(what: string, script: string, args: unknown[] = [], timeoutMs = 60_000) {
  await waitFor(what, async () => ((await page<boolean>(script, args)) ? true : undefined), timeoutMs);
}
async function click(label: string) {
  await until(`an enabled button "${label}"`, "const b = window.__t.find(arguments[0]); if (!b || b.disabled) return false; b.click(); return true;", [label], 10_000);
}
const toasts = () => page<string[]>("return window.__toasts || [];");
const logs = () => page<string[]>("return window.__logs || [];");

async function xdotool(args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: host.display } });
  return stdout.trim();
}
// The viewer's print dialog, once it is shown.
async function printDialog(): Promise<string> {
  const ids = await waitFor(
    "the viewer's print dialog",
    async () => (await xdotool(["search", "--onlyvisible", "--name", "^Print$"]).catch(() => "")) || undefined,
    30_000,
  );
  return ids.split("\n")[0];
}
async function dialogGone(id: string) {
  await waitFor("the print dialog to close", async () => ((await xdotool(["search", "--onlyvisible", "--name", "^Print$"]).catch(() => "")).includes(id) ? undefined : true), 30_000);
}

async function openArithmetic() {
  await page("window.__t.watch();");
  await until("the home page's cards", `return !!document.querySelector('[data-testid="template-card"]');`);
  await page(`[...document.querySelectorAll('[data-testid="template-card"]')].find((c) => c.textContent.includes("口算练习")).click();`);
  await until("the drawer", `return !!document.querySelector('aside[role="dialog"] canvas');`);
}
async function closeDrawer() {
  await page(`const b = document.querySelector('aside[role="dialog"] button[aria-label="关闭"]'); if (b) b.click();`);
  await until("the drawer to close", `return !document.querySelector('aside[role="dialog"]');`);
}

function lpadmin(args: string[], cmd = "lpadmin"): string {
  return cups!.run(args, cmd);
}

async function startCups(): Promise<void> {
  cups = await startPrivateCups(tmp);
  if (!cups) throw new Error("cupsd is needed for this suite (Debian package cups-daemon)");
  cupsEnv = cups.env;
  // Two PDF-driver queues (raw ones write nothing through the file device), each writing its jobs
  // to a file of its own; the first is the system default.
  for (const [name, out] of [["Desk-A", "desk-a.out"], ["Lab-B", "lab-b.out"]])
    lpadmin(["-p", name, "-E", "-v", `file://${queueOut(out)}`, "-m", "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd"]);
  lpadmin(["-d", "Desk-A"]);
}

beforeAll(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-parent-"));
  service = new Child(localService, ["--port", String(SERVICE_PORT), "--data", path.join(tmp, "service"), "--outbox", path.join(tmp, "outbox.log"), "--content", path.join(repoRoot, "build", "content")]);
  await waitFor("local service", async () => (service.output.includes("listening on") ? true : undefined), 20_000).catch((e) => {
    throw new Error(`${String(e)}\n${service.output}`);
  });
  await startCups();
  // The host from its build folder, so the viewer beside it is the real one.
  host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true", ...cupsEnv } });
  const t = await signInTokens();
  token = t.access;
  await page("localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]);", [t.access, t.refresh]);
  await host.session.navigate(`${PAGE_ORIGIN}/`);
  await waitFor("the page", async () => ((await host.session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
}, 240_000);

afterAll(async () => {
  if (host) {
    fs.mkdirSync(artifacts, { recursive: true });
    const pageLog = await logs().catch(() => []);
    fs.writeFileSync(path.join(artifacts, "host-output.log"), `${host.output()}\n--- page ---\n${pageLog.join("\n")}\n`);
  }
  const cupsLog = tmp && path.join(tmp, "cups", "logs", "error_log");
  if (cupsLog && fs.existsSync(cupsLog)) fs.copyFileSync(cupsLog, path.join(artifacts, "cups-error.log"));
  await host?.stop();
  await service?.stop();
  await cups?.child.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

describe("printing from the drawer with the real viewer", () => {
  test("cancelling the viewer's dialog shows nothing and writes no history", async () => {
    await openArithmetic();
    const before = await historyCount();
    await click("立即打印");
    const dialog = await printDialog();
    await keysUntilClosed(host.display, dialog, [["key", "Escape"]]);
    await dialogGone(dialog);
    await waitFor("the cancelled print", async () => ((await logs()).includes("[drawer] print_cancelled code=arithmetic") ? true : undefined), 20_000);
    await until("the drawer to be free again", `const b = window.__t.find("立即打印"); return !!b && !b.disabled;`);
    await sleep(1000);
    expect(await toasts()).toEqual([]);
    expect(await historyCount()).toBe(before);
    expect(host.output()).toContain("[print_pdf_native_dialog] SumatraPDF dialog cancelled");
    expect(fs.existsSync(queueOut("desk-a.out")) || fs.existsSync(queueOut("lab-b.out"))).toBe(false);
  });

  test("the printer chosen in the picker is the one that receives the job", async () => {
    await click("选择打印机");
    await until("the printer list", `return document.body.textContent.includes("2 台打印机");`);
    await page(`[...document.querySelectorAll('[role="radio"]')].find((r) => r.textContent.startsWith("Lab-B")).click();`);
    await click("保存并使用");
    await until("the footer line", `return document.body.textContent.includes("打印机：Lab-B");`);
    expect(await page<string | null>(`return document.querySelector('footer [role="status"]')?.textContent ?? null;`)).toBeNull();

    const before = await historyCount();
    await click("立即打印");
    const dialog = await printDialog();
    // The dialog opens on the chosen printer (not the system default); Return prints to it once
    // the printer is listed (until then nothing is selected and Return does nothing).
    await keysUntilClosed(host.display, dialog, [["key", "Return"]]);
    await dialogGone(dialog);
    await waitFor("the toast", async () => ((await toasts()).includes("已发送到打印机") ? true : undefined), 20_000);
    const job = await waitFor("the job in Lab-B's file", async () => {
      const f = queueOut("lab-b.out");
      return fs.existsSync(f) && fs.statSync(f).size > 0 ? fs.readFileSync(f) : undefined;
    }, 60_000);
    // The driver wraps the PDF it was given in a printer-language header.
    expect(job.includes("%PDF-")).toBe(true);
    expect(fs.existsSync(queueOut("desk-a.out"))).toBe(false);
    expect(host.output()).toContain('[print_pdf_native_dialog] preselect printer=Some("Lab-B")');
    await waitFor("the history entry", async () => ((await historyCount()) === before + 1 ? true : undefined));
  });

  test("a paused preferred printer is warned of in the footer", async () => {
    await closeDrawer();
    lpadmin(["Lab-B"], "cupsdisable");
    await openArithmetic();
    await until("the warning", `return document.querySelector('footer [role="status"]')?.textContent === "（离线 / 暂停）";`, [], 20_000);
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, "parent-paused-printer.png"), await host.session.screenshot());
  });
});

describe("the prints folder at start-up", () => {
  test("print files older than a day are removed, newer ones and other entries stay", async () => {
    let prints = "";
    const second = await launchHost({
      prepareHome: (home) => {
        prints = path.join(home.env.XDG_CACHE_HOME, "dore.mirelo.app", "prints");
        fs.mkdirSync(path.join(prints, "kept-folder"), { recursive: true });
        const aged = (name: string, hours: number) => {
          const file = path.join(prints, name);
          fs.writeFileSync(file, "%PDF-");
          const t = new Date(Date.now() - hours * 3600_000);
          fs.utimesSync(file, t, t);
        };
        aged("mirelo-maze-1.pdf", 25);
        aged("mirelo-maze-2.pdf", 24 * 40);
        aged("mirelo-maze-3.pdf", 2);
      },
    });
    try {
      expect(fs.readdirSync(prints).sort()).toEqual(["kept-folder", "mirelo-maze-3.pdf"]);
      expect(second.output()).toContain("[prints] removed 2 print files older than a day");
    } finally {
      await second.stop();
    }
  });
});
