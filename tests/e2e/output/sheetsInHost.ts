// Every registered sheet through the real host, as a parent meets it: its drawer opens, the
// preview draws a page within a bound, the caption's page count matches the pager, nothing goes
// wrong on the page, and the sheet exports a PDF (the answer version where it has one) through
// the host's save dialog. The forty are split over a few files, each with a host of its own, so
// they run side by side.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { SOFTWARE_DISPLAY } from "../lib/webdriver";
import { localService, repoRoot } from "../lib/paths";
import { keysUntilClosed } from "../lib/keys";
import { Child, waitFor } from "../lib/process";

const SERVICE_PORT = 10003;
const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;
const EMAIL = "host-sheets@example.com";
const artifactsRoot = path.join(process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts"), "sheets");
// A drawn first page; sheets full of pictures take longest. Only a bound that ends a preview
// that never comes (on a loaded machine a correct one can take a minute): speed is benchmarked.
const PREVIEW_BOUND_MS = 120_000;

// The registry's table, read as text: importing it would load every generator into Node.
const sheets: { code: string; title: string; answerKey?: string }[] = [
  ...fs
    .readFileSync(path.join(repoRoot, "web", "sheets", "registry.ts"), "utf8")
    .matchAll(/\{ code: "([^"]+)", title: "([^"]+)"(?:, answerKey: "([^"]+)")? \}/g),
].map((m) => ({ code: m[1]!, title: m[2]!, answerKey: m[3] }));

/** The sheets whose place in the registry is `part` modulo `parts`, in a host of their own. */
export function sheetsInHost(part: number, parts: number): void {
  const mine = sheets.filter((_, i) => i % parts === part);
  const artifacts = path.join(artifactsRoot, `part-${part + 1}`);

  let tmp: string;
  let saveDir: string;
  let service: Child;
  let host: RunningHost;

  async function api(pathname: string, body: unknown): Promise<any> {
    const res = await fetch(SERVICE + pathname, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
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

  // Records toasts, console errors and uncaught page errors from here on.
  const PAGE_HELPERS = `
    window.__t = window.__t || {
      watch() {
        if (window.__toasts) return;
        window.__toasts = [];
        window.__errors = [];
        const orig = console.error.bind(console);
        console.error = (...a) => { window.__errors.push("console.error: " + a.map(String).join(" ")); orig(...a); };
        window.addEventListener("error", (e) => window.__errors.push("page error: " + (e.message || String(e.error))));
        window.addEventListener("unhandledrejection", (e) => window.__errors.push("unhandled rejection: " + String(e.reason && (e.reason.stack || e.reason))));
        new MutationObserver((rs) => { for (const r of rs) for (const n of r.addedNodes)
          if (n instanceof HTMLElement && n.dataset.drawerToast) window.__toasts.push(n.textContent); })
          .observe(document, { childList: true, subtree: true });
      },
      button(label) {
        const norm = (s) => (s || "").trim();
        return [...document.querySelectorAll('aside[role="dialog"] button')].find((b) => norm(b.textContent) === label);
      },
    };`;

  async function page<T>(body: string, args: unknown[] = []): Promise<T> {
    return host.session.execute<T>(`${PAGE_HELPERS}\n${body}`, args);
  }

  // Share of the preview's sampled pixels that are not near-white, or -1 while it is refreshing.
  const INK = `
    const c = document.querySelector('aside[role="dialog"] canvas');
    const busy = [...document.querySelectorAll('aside[role="dialog"] *')].some((e) => e.textContent === "刷新中…");
    if (!c || busy || c.width < 10 || c.height < 10) return -1;
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let ink = 0, n = 0;
    for (let i = 0; i < d.length; i += 4 * 97) { n++; if (d[i + 3] > 0 && (d[i] < 235 || d[i + 1] < 235 || d[i + 2] < 235)) ink++; }
    return ink / n;`;

  // Ends in the page once the preview shows a drawn page ({ ink }) or its failure ({ failed }),
  // checking again on every change of the page (the busy label goes when the page is drawn);
  // null when the given milliseconds pass first.
  const PREVIEW_SETTLED = `
    const [ms, done] = arguments;
    const check = () => {
      const failed = [...document.querySelectorAll('aside[role="dialog"] *')].find((n) => n.children.length === 0 && n.textContent.startsWith("预览出错"));
      if (failed) return { failed: failed.textContent };
      const ink = (() => { ${INK} })();
      return ink > 0.002 ? { ink } : null;
    };
    const now = check();
    if (now) return done(now);
    const observer = new MutationObserver(() => { const r = check(); if (r) finish(r); });
    const timer = setTimeout(() => finish(null), ms);
    function finish(r) { observer.disconnect(); clearTimeout(timer); done(r); }
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });`;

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

  beforeAll(async () => {
    tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-sheets-"));
    service = new Child(localService, ["--port", String(SERVICE_PORT), "--data", path.join(tmp, "service"), "--outbox", path.join(tmp, "outbox.log")]);
    await waitFor("local service", async () => (service.output.includes("listening on") ? true : undefined), 20_000).catch((e) => {
      throw new Error(`${String(e)}\n${service.output}`);
    });
    host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true", ...SOFTWARE_DISPLAY } });
    saveDir = path.join(host.home.root, "Sheets");
    fs.mkdirSync(saveDir, { recursive: true });
    const t = await signInTokens();
    // Signed in, and the save dialog starts in our folder, so accepting its default saves there.
    await page(
      "localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]); localStorage.setItem('mirelo_last_save_dir', arguments[2]);",
      [t.access, t.refresh, saveDir],
    );
    await host.session.navigate(`${PAGE_ORIGIN}/`);
    await waitFor("the page", async () => ((await host.session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
    await page("window.__t.watch();");
    await waitFor("the home page's cards", async () =>
      (await page<boolean>(`return !!document.querySelector('[data-testid="template-card"]');`)) ? true : undefined,
    );
    fs.rmSync(artifacts, { recursive: true, force: true });
    fs.mkdirSync(artifacts, { recursive: true });
  }, 120_000);

  // The first failed step shows what the host printed last (a crash, a page error), once.
  let hostOutputShown = false;
  afterEach((ctx) => {
    if (ctx.task.result?.state !== "fail" || hostOutputShown || !host) return;
    hostOutputShown = true;
    console.log(`--- the host's last output ---\n${host.output().slice(-12_000)}`);
  });

  afterAll(async () => {
    if (host) fs.writeFileSync(path.join(artifacts, "host.log"), host.output());
    await host?.stop();
    await service?.stop();
    if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
  });

  describe("every registered sheet in the host", () => {
    test("the registry's table was read whole", () => {
      expect(sheets).toHaveLength(40);
      expect(sheets.filter((s) => s.answerKey).length).toBeGreaterThan(20);
      expect(mine.length).toBeGreaterThan(0);
    });

    test.each(mine)("$code: preview, caption and PDF export", async ({ code, title, answerKey }) => {
      await page("window.__toasts.length = 0; window.__errors.length = 0;");
      const opened = await page<boolean>(
        `const card = [...document.querySelectorAll('[data-testid="template-card"]')]
           .find((c) => [...c.querySelectorAll("span")].some((s) => s.textContent.trim() === arguments[0]));
         if (!card) return false; card.click(); return true;`,
        [title],
      );
      expect(opened, `a card titled ${title}`).toBe(true);
      // Each wait is well inside the session's script bound; the preview's own bound is the sum.
      const settled = await waitFor(
        `${code}: a drawn preview`,
        async () => (await host.session.executeAsync<{ ink?: number; failed?: string } | null>(PREVIEW_SETTLED, [20_000])) ?? undefined,
        PREVIEW_BOUND_MS,
      );
      expect(settled.failed, `${code}: the preview failed`).toBeUndefined();
      expect(settled.ink).toBeGreaterThan(0.002);
      const picture = await page<string>(`return document.querySelector('aside[role="dialog"] canvas').toDataURL("image/png");`);
      fs.writeFileSync(path.join(artifacts, `${code}.png`), Buffer.from(picture.split(",")[1]!, "base64"));

      // The pager's count and the panel's own caption (where it has one) agree.
      const counts = await page<{ pager: number | null; caption: number | null }>(
        `const text = document.querySelector('aside[role="dialog"]').textContent;
         const pager = /第 \\d+ \\/ (\\d+) 页/.exec(text);
         const caption = /共 (\\d+) 页/.exec(text);
         return { pager: pager ? Number(pager[1]) : null, caption: caption ? Number(caption[1]) : null };`,
      );
      expect(counts.pager, `${code}: the pager`).toBeGreaterThanOrEqual(1);
      if (counts.caption !== null) expect(counts.caption, `${code}: caption vs pager`).toBe(counts.pager);

      // Export: the answer version where there is one (it is built afresh, in the worker), else the sheet.
      const label = answerKey ? "答案 PDF" : "导出 PDF";
      const before = visibleWindows();
      await waitFor(`${code}: an enabled ${label}`, async () =>
        (await page<boolean>("const b = window.__t.button(arguments[0]); if (!b || b.disabled) return false; b.click(); return true;", [label])) ? true : undefined,
      10_000);
      const dialog = await waitFor(`${code}: the save dialog`, async () => {
        const t = await page<string[]>("return window.__toasts;");
        const failed = t.find((x) => x.startsWith("导出失败"));
        if (failed) throw new Error(`${code}: ${failed}`);
        return [...visibleWindows()].find((w) => !before.has(w));
      }, 30_000);
      await keysUntilClosed(host.display, dialog, [["key", "Return"]]);
      const saved = await waitFor(`${code}: the saved toast`, async () =>
        (await page<string[]>("return window.__toasts;")).find((x) => x.startsWith("已保存到 ") || x.startsWith("导出失败")),
      20_000);
      expect(saved).toMatch(/^已保存到 /);
      const file = saved.slice("已保存到 ".length).trim();
      // named by the sheet's title and the date (a path separator in a title becomes "_")
      const titled = title.replace(/[\\/:*?"<>|]/g, "_").replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
      expect(path.basename(file)).toMatch(new RegExp(`^${titled}${answerKey ? "-答案版" : ""}-\\d{4}-\\d{2}-\\d{2}\\.pdf$`));
      const bytes = fs.readFileSync(file);
      expect(bytes.subarray(0, 5).toString()).toBe("%PDF-");
      expect(bytes.length).toBeGreaterThan(1000);
      // The exported file has the pages the drawer announced.
      const info = execFileSync("pdfinfo", [file], { encoding: "utf8" });
      expect(Number(/^Pages:\s+(\d+)/m.exec(info)?.[1]), `${code}: pages in the PDF`).toBe(counts.pager);

      expect(await page<string[]>("return window.__errors;"), `${code}: page errors`).toEqual([]);
      // Pictures the preview could not draw show as a notice above it.
      const holes = await page<string[]>(`return [...document.querySelectorAll('aside[role="dialog"] section [role="status"]')].map((n) => n.textContent);`);
      expect(holes, `${code}: missing pictures`).toEqual([]);
      expect((await page<string[]>("return window.__toasts;")).filter((x) => !x.startsWith("已保存到 ")), `${code}: toasts`).toEqual([]);

      await page(`const b = document.querySelector('aside[role="dialog"] button[aria-label="关闭"]'); if (b) b.click();`);
      await waitFor(`${code}: the drawer to close`, async () =>
        (await page<boolean>(`return !document.querySelector('aside[role="dialog"]');`)) ? true : undefined,
      30_000);
    }, 300_000);
  });
}
