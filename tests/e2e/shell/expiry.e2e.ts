import { execFileSync } from "node:child_process";
import path from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Browser } from "playwright-core";
import { waitFor } from "../lib/process";
import {
  launchBrowser,
  openTab,
  pageErrors,
  serveDist,
  signIn,
  startService,
  type Service,
  type StaticSite,
  type Tab,
} from "./support";

// Time is moved on in the service's own store: every access token issued so far expires there,
// as it would once its lifetime had passed, and the tokens issued after it live their full time.
// So the page meets 401 exactly where the test wants it, however slow the machine.
function expireAccessTokens() {
  const db = path.join(service.home.root, "service", "localservice.sqlite3");
  execFileSync("sqlite3", ["-cmd", ".timeout 20000", db, "UPDATE sessions SET access_expires_at = 0;"]);
}

let service: Service;
let site: StaticSite;
let browser: Browser;
let t: Tab;
// A request that meets 401 while another's refresh runs gives up at once (the service client is
// built so), so with two guarded calls at load it would be chance which one refreshes and which one
// fails. While this is set the sidebar's history is answered here, and the child list is the one
// guarded call the new load makes.
let historyAnsweredHere = false;
const emptyHistory = JSON.stringify({ code: 0, msg: "ok", data: { list: [], total: 0 } });

beforeAll(async () => {
  service = await startService();
  site = await serveDist();
  browser = await launchBrowser();
  t = await openTab(browser, service, {
    answer: (p) => (historyAnsweredHere && p === "/api/v1/mirelo/history/list" ? { body: emptyHistory } : undefined),
  });
  await signIn(t, site, service, "dad@example.com");
});

afterAll(async () => {
  if (t) expect(pageErrors(t)).toEqual([]);
  await browser?.close();
  await site?.close();
  await service?.stop();
});

// The page is loaded anew with the stored tokens expired. The old page is left first: on a slow
// machine its own start-up calls are still out when the tokens expire, one meets 401 and starts a
// refresh, and the new load cuts that refresh off. A refresh without an answer counts as failed,
// so the dying page would end the session (its log line lost with it) before the new one starts.
async function loadWithExpiredTokens(): Promise<void> {
  const { page } = t;
  await page.goto("about:blank");
  expireAccessTokens();
  await page.goto(`${site.origin}/`).catch((e) => {
    throw new Error(`${String(e)}\n${story()}`);
  });
}

// What the page asked and said, for a failure's message.
const story = () => `calls: ${JSON.stringify(t.calls)}\nlogs: ${JSON.stringify(t.logs)}\nstill out: ${JSON.stringify(t.pending())}`;

const tokens = () =>
  t.page.evaluate(() => ({
    access: localStorage.getItem("mirelo.access_token"),
    refresh: localStorage.getItem("mirelo.refresh_token"),
  }));

test("an expired access token is refreshed silently", async () => {
  const { page } = t;
  const before = await tokens();
  expect(before.access).toBeTruthy();
  // Counted from before the expiry: a call the page makes on its own (device, update check) may
  // meet the expired token before the new load does, and that call's refresh counts too.
  t.calls.length = 0;
  historyAnsweredHere = true;
  await loadWithExpiredTokens();
  await page
    .getByTestId("template-card")
    .first()
    .waitFor()
    .catch((e) => {
      throw new Error(`${String(e)}\nat ${page.url()}\n${story()}`);
    });
  // Whichever call meets the expired token first makes the refresh; the child list is asked
  // after it either way (again, when its own first ask met the expired token).
  await waitFor("the child list after the refresh", async () => {
    const refreshed = t.calls.indexOf("/api/api-mall/v1/user/refresh-token");
    return refreshed >= 0 && t.calls.slice(refreshed + 1).includes("/api/v1/mirelo/child/list") ? true : undefined;
  });
  expect(t.calls.filter((c) => c === "/api/api-mall/v1/user/refresh-token")).toHaveLength(1);
  const after = await tokens();
  expect(after.access).toBeTruthy();
  expect(after.access).not.toBe(before.access);
  expect(after.refresh).not.toBe(before.refresh);
  expect(page.url()).toBe(`${site.origin}/`);
  expect(t.logs).not.toContain("[app] session_expired");
  await page.getByText("先给孩子建个档").waitFor();
  historyAnsweredHere = false;
});

test("a refused refresh ends the session on /login", async () => {
  const { page } = t;
  historyAnsweredHere = false;
  await page.evaluate(() => localStorage.setItem("mirelo.refresh_token", "not-a-token"));
  // any guarded call now meets 401; the history page of the sidebar asks the service at once
  await loadWithExpiredTokens();
  await page.waitForURL(`${site.origin}/login`);
  await expect.poll(() => t.logs, { message: story() }).toContain("[app] session_expired");
  const sessionKeys = ["mirelo.access_token", "mirelo.refresh_token", "mirelo.email", "mirelo.user_id"];
  const left = await page.evaluate((keys) => keys.filter((k) => localStorage.getItem(k) !== null), sessionKeys);
  expect(left).toEqual([]);
});
