// The link-handling script, run in Chromium with a recording stand-in for the IPC global.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openChromium, type ChromiumRun } from "../lib/chromium";
import { repoRoot } from "../lib/paths";

const opener = fs.readFileSync(path.join(repoRoot, "native/shell/page/scripts/opener.js"), "utf8");
let web: ChromiumRun;
let page: Page;

beforeAll(async () => {
  web = await openChromium();
  page = await web.context.newPage();
  await page.addInitScript(`window.__calls = [];
    window.__MIRELO_IPC__ = { invoke: (cmd, args) => { window.__calls.push([cmd, args]); return Promise.resolve(null); } };`);
  await page.addInitScript(opener);
  await page.route("**/links", (route) =>
    route.fulfill({
      contentType: "text/html",
      body: `<!doctype html><body>
        <a id="blank" href="https://example.org/a" target="_blank">blank</a>
        <a id="self" href="#self-target">self</a>
        <a id="web" href="https://example.org/b">web</a>
        <a id="mail" href="mailto:a@example.org">mail</a>
        <a id="tel" href="tel:123" target="_blank">tel</a>
        <a id="file" href="file:///etc/hosts" target="_blank">file</a>
        <a id="nested" href="https://example.org/c" target="_blank"><span id="inner">inner</span></a>
        <a id="nohref" target="_blank">no href</a>
        <a id="cancel" href="https://example.org/d" target="_blank">cancel</a>
        <script>document.getElementById("cancel").addEventListener("click", (e) => e.preventDefault());
          // Keep the page where it is whatever the opener decides (registered after the opener).
          window.addEventListener("click", (e) => { if (e.target.closest && e.target.closest("a")) e.preventDefault(); });
        </script></body>`,
    }),
  );
  await page.goto(web.url + "/links");
});

afterAll(async () => {
  await web?.close();
});

async function clicks(selector: string, opts: { button?: "left" | "middle" | "right"; modifiers?: ("Alt" | "Control" | "Meta" | "Shift")[] } = {}) {
  await page.evaluate(() => {
    (window as any).__calls = [];
  });
  await page.click(selector, { button: opts.button ?? "left", modifiers: opts.modifiers ?? [] });
  await page.waitForTimeout(50);
  return page.evaluate(() => (window as any).__calls as [string, { url: string }][]);
}

test("links are handed to the opener only when they would leave the page", async () => {
  const opened = (calls: [string, { url: string }][]) => calls.map(([cmd, a]) => `${cmd} ${a.url}`);
  const cases: [string, Parameters<typeof clicks>[1], string[]][] = [
    ["#blank", {}, ["plugin:opener|open_url https://example.org/a"]],
    ["#inner", {}, ["plugin:opener|open_url https://example.org/c"]],
    ["#tel", {}, ["plugin:opener|open_url tel:123"]],
    ["#web", {}, []],
    ["#web", { modifiers: ["Control"] }, ["plugin:opener|open_url https://example.org/b"]],
    ["#mail", { modifiers: ["Shift"] }, ["plugin:opener|open_url mailto:a@example.org"]],
    ["#self", {}, []],
    ["#file", {}, []],
    ["#nohref", {}, []],
    ["#cancel", {}, []],
    ["#blank", { modifiers: ["Alt"] }, []],
    ["#blank", { modifiers: ["Meta"] }, []],
    ["#blank", { button: "middle" }, []],
  ];
  for (const [sel, opts, want] of cases) {
    expect(opened(await clicks(sel, opts)), `${sel} ${JSON.stringify(opts)}`).toEqual(want);
  }
});
