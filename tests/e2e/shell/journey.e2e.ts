// What a parent meets in the real window when the service is down at start, and with the keyboard:
// the home page says the service cannot be reached and offers 重试 (never "create a child"), 重试
// recovers once the service is back; the child dialog and the drawer take the focus, keep Tab
// inside and close on Escape (real key presses through Xvfb); a name with an emoji as its twelfth
// character is saved whole, and the preview's stamp shows it.
import { execFile } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { localService, repoRoot } from "../lib/paths";
import { Child, waitFor } from "../lib/process";

const run = promisify(execFile);
const SERVICE_PORT = 10003;
const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;
const EMAIL = "journey@example.com";
const NAME = "一二三四五六七八九十壹😀";
const artifacts = process.env.MIRELO_E2E_ARTIFACTS ?? path.join(repoRoot, "build", "e2e-artifacts", "journey");

let tmp: string;
let service: Child | undefined;
let host: RunningHost;
let token = "";

async function startService(): Promise<void> {
  service = new Child(localService, [
    "--port", String(SERVICE_PORT),
    "--data", path.join(tmp, "service"),
    "--outbox", path.join(tmp, "outbox.log"),
    "--content", path.join(repoRoot, "build", "content"),
  ]);
  const s = service;
  await waitFor("local service", async () => (s.output.includes("listening on") ? true : undefined), 20_000).catch((e) => {
    throw new Error(`${String(e)}\n${s.output}`);
  });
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

const page = <T>(body: string, args: unknown[] = []) => host.session.execute<T>(body, args);
async function until(what: string, script: string, args: unknown[] = [], timeoutMs = 60_000) {
  await waitFor(what, async () => ((await page<boolean>(script, args)) ? true : undefined), timeoutMs);
}
const bodyText = () => page<string>("return document.body.innerText;");
const findButton = `const norm = (s) => (s || "").trim();
  const b = [...document.querySelectorAll("button")].find((b) => [b.textContent, b.title, b.getAttribute("aria-label")].some((n) => norm(n) === norm(arguments[0])));`;
// Focused first, as a pointer press would, so a dialog has somewhere to give the focus back to.
async function click(label: string) {
  await until(`an enabled button "${label}"`, `${findButton} if (!b || b.disabled) return false; b.focus(); b.click(); return true;`, [label], 15_000);
}
async function shot(name: string): Promise<void> {
  fs.mkdirSync(artifacts, { recursive: true });
  // after two painted frames, so the picture is of what the page holds now
  await page("return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));");
  fs.writeFileSync(path.join(artifacts, name), await host.session.screenshot());
}

// Real key presses into the host's window.
async function keys(...names: string[]): Promise<void> {
  const env = { ...process.env, DISPLAY: host.display };
  const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--class", "mirelo"], { env }).catch(() =>
    run("xdotool", ["getactivewindow"], { env }),
  );
  const win = stdout.trim().split("\n")[0]!;
  await run("xdotool", ["windowactivate", "--sync", win], { env }).catch(() => undefined);
  await run("xdotool", ["windowfocus", "--sync", win], { env }).catch(() => undefined);
  for (const k of names) await run("xdotool", ["key", "--window", win, "--clearmodifiers", k], { env });
}
const focusInside = (selector: string) =>
  page<boolean>("const d = document.querySelector(arguments[0]); return !!d && d.contains(document.activeElement);", [selector]);

beforeAll(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-journey-"));
  // An account with a child, made while the service runs; then the service goes away.
  await startService();
  const t = await signInTokens();
  token = t.access;
  const made = await api("/api/v1/mirelo/child/create", { name: "豆豆", gender: 0, avatar_emoji: "🐰", is_default: true, preferences: "{}" });
  expect(made.code).toBe(0);
  await service!.stop();
  service = undefined;
  host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
  await page("localStorage.setItem('mirelo.access_token', arguments[0]); localStorage.setItem('mirelo.refresh_token', arguments[1]);", [t.access, t.refresh]);
  await host.session.navigate(`${PAGE_ORIGIN}/`);
  await waitFor("the page", async () => ((await host.session.execute<string>("return document.readyState")) === "complete" ? true : undefined));
}, 240_000);

afterAll(async () => {
  if (host) {
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, "host-output.log"), host.output());
  }
  await host?.stop();
  await service?.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
}, 60_000);

test("a start without the service says so and offers 重试, never a prompt to create a child; 重试 recovers", async () => {
  await until("the failure panel", `return !!document.querySelector('[data-testid="home-failure"]');`);
  // the page has settled: nothing is loading any more
  await until("the loading line to go", `return !document.body.innerText.includes("正在加载内容…");`);
  const text = await bodyText();
  expect(text).toContain("无法连接服务");
  expect(text).toContain("加载内容失败，请检查网络或后端服务");
  expect(text).toContain("重试");
  expect(text).not.toContain("先给孩子建个档");
  await shot("service-down.png");

  await startService();
  await click("重试");
  await until("the child card", `return !!document.querySelector('[data-testid="child-card"]');`);
  await until("the catalogue", `return !!document.querySelector('[data-testid="template-card"]');`);
  const after = await bodyText();
  expect(after).toContain("豆豆");
  expect(after).not.toContain("无法连接服务");
  expect(after).not.toContain("先给孩子建个档");
  await shot("service-back.png");
}, 120_000);

test("the child dialog keeps the keyboard, closes on Escape, and saves an emoji as the twelfth character whole", async () => {
  await host.session.navigate(`${PAGE_ORIGIN}/profile`);
  await until("the profile's child", `return !!document.querySelector('[data-testid="profile-child"]');`);
  await click("编辑档案");
  await until("the child dialog", `return !!document.querySelector('[role="dialog"][aria-label="编辑孩子档案"]');`);
  const dialog = '[role="dialog"][aria-label="编辑孩子档案"]';
  expect(await focusInside(dialog)).toBe(true);
  // more Tabs than the dialog has controls: the focus never reaches the page behind
  await keys(...Array.from({ length: 30 }, () => "Tab"));
  expect(await focusInside(dialog)).toBe(true);
  await keys("Escape");
  await until("the dialog to close on Escape", `return !document.querySelector(arguments[0]);`, [dialog], 10_000);
  // the focus is back on the button that opened it
  expect(await page<string>("return document.activeElement && document.activeElement.getAttribute('aria-label');")).toBe("编辑档案");

  await click("编辑档案");
  await until("the child dialog", `return !!document.querySelector(arguments[0]);`, [dialog]);
  // typed as a whole: the field keeps twelve characters, the emoji last, and drops the thirteenth
  await page(
    `const input = document.querySelector('input[name="child-name"]');
     const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     set.call(input, arguments[0]); input.dispatchEvent(new Event("input", { bubbles: true }));`,
    [NAME + "贰"],
  );
  expect(await page<string>(`return document.querySelector('input[name="child-name"]').value;`)).toBe(NAME);
  await click("保存");
  await until("the dialog to close after saving", `return !document.querySelector(arguments[0]);`, [dialog], 20_000);
  const listed = await api("/api/v1/mirelo/child/list");
  expect(listed.data.list.map((c: { name: string }) => c.name)).toEqual([NAME]);
  expect(await page<string>(`return document.querySelector('[data-testid="user-menu-name"]').textContent;`)).toBe(NAME);
}, 120_000);

test("the drawer keeps the keyboard and closes on Escape; its preview stamps the whole name", async () => {
  await host.session.navigate(`${PAGE_ORIGIN}/`);
  await until("the home page's cards", `return !!document.querySelector('[data-testid="template-card"]');`);
  await page(`[...document.querySelectorAll('[data-testid="template-card"]')].find((c) => c.textContent.includes("口算练习")).click();`);
  const drawer = 'aside[role="dialog"]';
  await until("the drawer's preview", `return !!document.querySelector('aside[role="dialog"] canvas');`, [], 90_000);
  expect(await page<string>(`return document.querySelector('aside[role="dialog"]').innerText;`)).toContain(`印上「${NAME}」专属标识`);
  expect(await focusInside(drawer)).toBe(true);
  await keys(...Array.from({ length: 40 }, () => "Tab"));
  expect(await focusInside(drawer)).toBe(true);
  await until("the preview to finish drawing", `const a = document.querySelector('aside[role="dialog"]'); return !!a.querySelector("canvas") && !a.innerText.includes("刷新中");`, [], 90_000);
  await page(`document.querySelector('aside[role="dialog"] canvas').scrollIntoView({ block: "start" });`);
  await shot("drawer-stamp.png");
  await keys("Escape");
  await until("the drawer to close on Escape", `return !document.querySelector(arguments[0]);`, [drawer], 10_000);
}, 150_000);
