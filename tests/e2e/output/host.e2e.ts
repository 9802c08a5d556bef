// The drawer's print chain, saving and printer picker through the real host under WebDriver,
// with the local service on the host's built-in service address and a private CUPS server.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { localService, repoRoot, testHost } from "../lib/paths";
import { startPrivateCups, type PrivateCups } from "../lib/cups";
import { keysUntilClosed } from "../lib/keys";
import { Child, freePort, sleep, waitFor } from "../lib/process";

// The page inside the host reaches the service only at its built-in address.
const SERVICE_PORT = 10003;
const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;
const EMAIL = "host-output@example.com";
const artifacts = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "output");

let tmp: string;
let appDir: string;
let service: Child;
let cups: PrivateCups | undefined;
let cupsEnv: Record<string, string> = {};
let host: RunningHost;
let token = "";

const viewerLog = () => path.join(tmp, "viewer.log");
const openLog = () => path.join(tmp, "open.log");
const prints = () => path.join(host.home.env.XDG_CACHE_HOME, "dore.mirelo.app", "prints");
const printFiles = () => (fs.existsSync(prints()) ? fs.readdirSync(prints()).sort() : []);

function writeExecutable(file: string, text: string) {
  fs.writeFileSync(file, text, { mode: 0o755 });
}

// A data folder like the system's, but with only our own program for PDF files.
function dataDirs(withOpener: boolean): string {
  const share = path.join(tmp, withOpener ? "share-open" : "share-none");
  fs.mkdirSync(path.join(share, "applications"), { recursive: true });
  const system = (process.env.XDG_DATA_DIRS || "/usr/local/share:/usr/share").split(":").filter(Boolean);
  for (const dir of system) {
    if (!fs.existsSync(dir)) continue;
    for (const name of fs.readdirSync(dir)) {
      const link = path.join(share, name);
      if (name === "applications" || fs.existsSync(link)) continue;
      fs.symlinkSync(path.join(dir, name), link);
    }
  }
  if (withOpener) {
    const opener = path.join(tmp, "open-standin");
    writeExecutable(opener, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${openLog()}'\n`);
    fs.writeFileSync(
      path.join(share, "applications", "mirelo-test-pdf.desktop"),
      `[Desktop Entry]\nType=Application\nName=Test PDF\nExec=${opener} %f\nMimeType=application/pdf;\nNoDisplay=true\n`,
    );
    fs.writeFileSync(path.join(share, "applications", "mimeapps.list"), "[Default Applications]\napplication/pdf=mirelo-test-pdf.desktop\n");
  }
  return share;
}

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

async function historyEntries(): Promise<{ template_code: string; params: string; page_count: number }[]> {
  const reply = await api("/api/v1/mirelo/history/list?page=1&page_size=100");
  return reply.data?.list ?? [];
}

// ---- the page, driven by script inside the host ----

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
      window.__prints = [];
      new MutationObserver((rs) => { for (const r of rs) for (const n of r.addedNodes)
        if (n instanceof HTMLElement && n.dataset.drawerToast) window.__toasts.push(n.textContent); })
        .observe(document, { childList: true, subtree: true });
      // The page's own print dialog would block the run; record it and end printing at once.
      window.print = () => {
        const zone = document.getElementById("qz-print-zone");
        window.__prints.push(zone ? zone.querySelectorAll("img").length : -1);
        setTimeout(() => window.dispatchEvent(new Event("afterprint")), 50);
      };
    },
  };`;

async function page<T>(body: string, args: unknown[] = []): Promise<T> {
  return host.session.execute<T>(`${PAGE_HELPERS}\n${body}`, args);
}
// Clicks the button once it is there and enabled (the drawer is busy while an action runs).
async function click(label: string) {
  await waitFor(`an enabled button "${label}"`, async () =>
    (await page<boolean>("const b = window.__t.find(arguments[0]); if (!b || b.disabled) return false; b.click(); return true;", [label]))
      ? true
      : undefined,
  10_000);
}
async function until(what: string, script: string, args: unknown[] = [], timeoutMs = 60_000) {
  await waitFor(what, async () => ((await page<boolean>(script, args)) ? true : undefined), timeoutMs);
}
const toasts = () => page<string[]>("return window.__toasts || [];");
const canvasPicture = () =>
  page<string | null>(`const c = document.querySelector('aside[role="dialog"] canvas');
    const busy = [...document.querySelectorAll('aside[role="dialog"] *')].some((e) => e.textContent === "刷新中…");
    return c && !busy ? c.toDataURL() : null;`);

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

async function portIsFree(port: number): Promise<boolean> {
  const net = await import("node:net");
  return new Promise((resolve) => {
    const srv = net.createServer();
    srv.once("error", () => resolve(false));
    srv.listen(port, "127.0.0.1", () => srv.close(() => resolve(true)));
  });
}

beforeAll(async () => {
  if (!(await portIsFree(SERVICE_PORT)))
    throw new Error(`127.0.0.1:${SERVICE_PORT} is taken by another program; the host reaches its service only there`);
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-output-host-"));
  // The host from a folder of our own, so the viewer beside it is a stand-in that records.
  appDir = path.join(tmp, "app");
  fs.mkdirSync(appDir);
  fs.copyFileSync(testHost, path.join(appDir, "mirelo"));
  fs.chmodSync(path.join(appDir, "mirelo"), 0o755);
  writeExecutable(path.join(appDir, "SumatraPDF"), `#!/bin/sh\nprintf '%s\\n' "$@" > '${viewerLog()}'\n`);

  service = new Child(localService, ["--port", String(SERVICE_PORT), "--data", path.join(tmp, "service"), "--outbox", path.join(tmp, "outbox.log")]);
  await waitFor("local service", async () => (service.output.includes("listening on") ? true : undefined), 20_000).catch((e) => {
    throw new Error(`${String(e)}\n${service.output}`);
  });

  // A private CUPS server with two queues, one paused and one fax (which the list leaves out).
  cups = await startPrivateCups(tmp);
  if (cups) {
    const { root } = cups;
    cupsEnv = cups.env;
    const env = { ...process.env, ...cupsEnv, HOME: tmp };
    for (const [name, out] of [["Office-Laser", "office"], ["Lab-打印机", "lab"], ["Team_Fax", "fax"]]) {
      // Raw queues: only listed here, never printed to.
      execFileSync("lpadmin", ["-p", name, "-E", "-v", `file://${root}/out/${out}.pdf`], { env, stdio: "pipe" });
    }
    execFileSync("lpadmin", ["-d", "Office-Laser"], { env, stdio: "pipe" });
    execFileSync("cupsdisable", ["Lab-打印机"], { env, stdio: "pipe" });
  }

  host = await launchHost({
    binary: path.join(appDir, "mirelo"),
    // No shader cache: it is still being written while the throw-away home is removed.
    env: { XDG_DATA_DIRS: dataDirs(true), MESA_SHADER_CACHE_DISABLE: "true", ...cupsEnv },
  });
  const t = await signInTokens();
  token = t.access;
  await page("localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]);", [t.access, t.refresh]);
  await host.session.navigate(`${PAGE_ORIGIN}/`);
  await waitFor("the page", async () => ((await host.session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
}, 240_000);

afterAll(async () => {
  // What the host and the page said, for a failed run.
  if (host) {
    fs.mkdirSync(artifacts, { recursive: true });
    const pageLog = await page<string[]>("return window.__logs || [];").catch(() => []);
    fs.writeFileSync(path.join(artifacts, "host-output.log"), `${host.output()}\n--- page ---\n${pageLog.join("\n")}\n`);
  }
  await host?.stop();
  await service?.stop();
  await cups?.child.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

describe("printing from the drawer in the host", () => {
  test("the preview follows the params; print hands the file to the viewer and reports history", async () => {
    await openArithmetic();
    await waitFor("a first preview", canvasPicture);
    const before = (await canvasPicture())!;
    await page(`[...document.querySelectorAll('aside[role="dialog"] button')].find((b) => b.textContent.startsWith("困难")).click();`);
    await waitFor("the preview to change", async () => {
      const now = await canvasPicture();
      return now && now !== before ? true : undefined;
    });
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, "host-drawer.png"), await host.session.screenshot());

    const historyBefore = (await historyEntries()).length;
    await click("立即打印");
    await waitFor("the toast", async () => ((await toasts()).includes("已发送到打印机") ? true : undefined));
    const files = printFiles();
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^mirelo-arithmetic-\d{13}\.pdf$/);
    const printed = path.join(prints(), files[0]);
    expect(fs.readFileSync(printed).subarray(0, 5).toString()).toBe("%PDF-");
    expect(fs.readFileSync(viewerLog(), "utf8").split("\n").filter(Boolean)).toEqual(["-silent", "-print-dialog", printed, "-exit-when-done"]);

    const entries = await waitFor("the history entry", async () => {
      const list = await historyEntries();
      return list.length === historyBefore + 1 ? list : undefined;
    });
    const params = JSON.parse(entries[0].params);
    expect(entries[0].template_code).toBe("arithmetic");
    expect(params).toMatchObject({ difficulty: expect.any(String), withAnswer: false, seed: expect.any(Number) });
    expect(entries[0].page_count).toBeGreaterThanOrEqual(1);
  });

  test("the answer version prints and reports no history", async () => {
    const historyBefore = (await historyEntries()).length;
    await click("打印答案");
    await waitFor("the toast", async () => ((await toasts()).includes("已发送答案版到打印机") ? true : undefined));
    expect(printFiles().filter((f) => /^mirelo-arithmetic-answer-\d{13}\.pdf$/.test(f))).toHaveLength(1);
    await sleep(1000);
    expect((await historyEntries()).length).toBe(historyBefore);
  });

  test("without the viewer the default program opens the file", async () => {
    fs.rmSync(path.join(appDir, "SumatraPDF"));
    fs.rmSync(viewerLog(), { force: true });
    const seen = printFiles().length;
    await page("window.__toasts.length = 0;");
    await click("立即打印");
    await waitFor("the toast", async () => ((await toasts()).includes("已发送到打印机") ? true : undefined));
    const newest = printFiles().filter((f) => !f.includes("answer")).pop()!;
    expect(printFiles()).toHaveLength(seen + 1);
    await waitFor("the opener", async () => (fs.existsSync(openLog()) ? true : undefined), 10_000);
    expect(fs.readFileSync(openLog(), "utf8").trim()).toBe(path.join(prints(), newest));
    expect(fs.existsSync(viewerLog())).toBe(false);
    expect(await page<number[]>("return window.__prints;")).toEqual([]);
  });

  test("with no program for PDF files either, the page prints its own images", async () => {
    // The only program for PDF files goes away; the host's launcher then has nothing to run.
    const apps = path.join(tmp, "share-open", "applications");
    for (const f of fs.readdirSync(apps)) fs.rmSync(path.join(apps, f));
    await sleep(1500);
    fs.rmSync(openLog(), { force: true });
    await page("window.__toasts.length = 0; window.__prints.length = 0;");
    const pages = await page<number>(`const m = /第 \\d+ \\/ (\\d+) 页/.exec(document.body.textContent); return m ? Number(m[1]) : 0;`);
    expect(pages).toBeGreaterThan(0);
    await click("立即打印");
    await waitFor("the toast", async () => ((await toasts()).includes("已发送到打印机") ? true : undefined));
    expect(await page<number[]>("return window.__prints;")).toEqual([pages]);
    expect(await page<number>(`return document.querySelectorAll("#qz-print-zone").length;`)).toBe(0);
    expect(fs.existsSync(openLog())).toBe(false);
    const logs = await page<string[]>("return window.__logs;");
    expect(logs.some((l) => l.startsWith("[exportTools] open_pdf_external also failed, fallback to iframe print"))).toBe(true);
  });
});

describe("the printer picker in the host", () => {
  test("lists the CUPS printers and remembers the choice", async () => {
    expect(cups, "cupsd is needed for this test").toBeDefined();
    if (!(await page<boolean>(`return !!document.querySelector('aside[role="dialog"]');`))) await openArithmetic();
    await click("选择打印机");
    await until("the printer list", `return document.body.textContent.includes("2 台打印机");`);
    const rows = await page<string[]>(`return [...document.querySelectorAll('[role="radio"]')].map((r) => r.textContent);`);
    await sleep(300);
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, "host-printer-picker.png"), await host.session.screenshot());
    expect(rows, JSON.stringify(rows)).toEqual(["使用系统默认不指定打印机，由系统选择", "Lab-打印机离线 / 暂停", "Office-Laser可用系统默认"]);
    expect(await page<boolean>(`return [...document.querySelectorAll('[role="radio"]')].find((r) => r.textContent.startsWith("Lab-")).disabled;`)).toBe(true);
    await page(`[...document.querySelectorAll('[role="radio"]')].find((r) => r.textContent.startsWith("Office-Laser")).click();`);
    await click("保存并使用");
    await until("the footer line", `return document.body.textContent.includes("打印机：Office-Laser");`);
    expect(await page<string | null>("return localStorage.getItem('mirelo.printer.preferred');")).toBe("Office-Laser");
    // Opened again, the picker starts from the stored choice.
    await click("选择打印机");
    await until("the printer list", `return document.body.textContent.includes("2 台打印机");`);
    expect(await page<string[]>(`return [...document.querySelectorAll('[role="radio"][aria-checked="true"]')].map((r) => r.textContent);`)).toEqual([
      "Office-Laser可用系统默认",
    ]);
    await click("取消");
    await sleep(500);
    fs.writeFileSync(path.join(artifacts, "host-printer-line.png"), await host.session.screenshot());
  });
});

// The host's file chooser, answered from the keyboard on the test's display.
function xdo(args: string[]): string {
  // Bounded: a synchronous call that hung would stop every timer of the suite.
  return execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: host.display }, encoding: "utf8", stdio: "pipe", timeout: 30_000, killSignal: "SIGKILL" }).trim();
}
const visibleWindows = () => {
  try {
    return new Set(xdo(["search", "--onlyvisible", "--name", ""]).split("\n").filter(Boolean));
  } catch {
    return new Set<string>();
  }
};
async function answerDialog(before: Set<string>, keys: string[][]) {
  const win = await waitFor("the file chooser", async () => [...visibleWindows()].find((w) => !before.has(w)), 30_000);
  await keysUntilClosed(host.display, win, keys);
}

describe("saving through the host's dialog", () => {
  test("export PDF writes the chosen file and the next dialog starts in its folder", async () => {
    if (!(await page<boolean>(`return !!document.querySelector('aside[role="dialog"]');`))) await openArithmetic();
    const folder = path.join(host.home.root, "Documents", "Sheets");
    fs.mkdirSync(folder, { recursive: true });
    const historyBefore = (await historyEntries()).length;

    let before = visibleWindows();
    await click("导出 PDF");
    await answerDialog(before, [
      ["key", "--clearmodifiers", "ctrl+a"],
      ["type", "--delay", "20", path.join(folder, "first.pdf")],
      ["key", "Return"],
    ]);
    const first = path.join(folder, "first.pdf");
    await waitFor("the saved file", async () => (fs.existsSync(first) ? true : undefined));
    expect(fs.readFileSync(first).subarray(0, 5).toString()).toBe("%PDF-");
    await until("the stored folder", "return localStorage.getItem('mirelo_last_save_dir') === arguments[0];", [folder]);
    await waitFor("the history entry", async () => ((await historyEntries()).length === historyBefore + 1 ? true : undefined));

    // The default path is now that folder and the sheet's own name: accepting it saves there.
    before = visibleWindows();
    await click("导出 PDF");
    await answerDialog(before, [["key", "Return"]]);
    await waitFor("the second file", async () =>
      fs.readdirSync(folder).some((f) => /^口算练习-\d{4}-\d{2}-\d{2}\.pdf$/.test(f)) ? true : undefined,
    );

    // The second save's history entry arrives after its file: wait for it before counting.
    await waitFor("the second history entry", async () =>
      (await historyEntries()).length === historyBefore + 2 ? true : undefined,
    );
    // A cancelled dialog writes nothing and reports nothing.
    const listing = () => fs.readdirSync(folder).sort();
    const count = listing().length;
    const historyNow = historyBefore + 2;
    before = visibleWindows();
    await click("导出 PDF");
    await answerDialog(before, [["key", "Escape"]]);
    await sleep(1000);
    expect(listing().length, listing().join(", ")).toBe(count);
    expect((await historyEntries()).length).toBe(historyNow);
    expect(await page<string[]>("return window.__toasts.filter((t) => t.startsWith('导出失败'));")).toEqual([]);
  });
});
