// CPU profile of one sheet's first document in a fresh page: the page, its document worker and
// the picture workers, each profiled through the DevTools protocol from its first line. Prints the
// heaviest functions per thread by self time.
//   node scripts/bench-page/profile-first.mjs <code> [settle ms] [out folder for .cpuprofile files]
import fs from "node:fs";
import path from "node:path";
import { openBenchPage } from "./serve.mjs";

const code = process.argv[2] ?? "circle-target";
const settle = Number(process.argv[3] ?? 0);
const outDir = process.argv[4];
const { origin, browser, close } = await openBenchPage("mirelo-profile-first-");
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const targets = new Map(); // sessionId -> { type, url, nextId, waiting }
  const send = (sessionId, method, params = {}) => {
    const t = targets.get(sessionId);
    const id = t.nextId++;
    return new Promise((resolve) => {
      t.waiting.set(id, resolve);
      cdp.send("Target.sendMessageToTarget", { sessionId, message: JSON.stringify({ id, method, params }) }).catch(() => resolve(null));
    });
  };
  cdp.on("Target.receivedMessageFromTarget", ({ sessionId, message }) => {
    const m = JSON.parse(message);
    const t = targets.get(sessionId);
    if (m.id !== undefined && t?.waiting.has(m.id)) {
      t.waiting.get(m.id)(m.result ?? m.error);
      t.waiting.delete(m.id);
    } else if (m.method === "Target.attachedToTarget") {
      // a worker of a worker: the nested session speaks through its parent's
      void attach(m.params, sessionId);
    } else if (m.method === "Target.receivedMessageFromTarget" && t) {
      const inner = JSON.parse(m.params.message);
      const child = targets.get(m.params.sessionId);
      if (child && inner.id !== undefined && child.waiting.has(inner.id)) {
        child.waiting.get(inner.id)(inner.result ?? inner.error);
        child.waiting.delete(inner.id);
      } else if (inner.method === "Target.attachedToTarget") void attach(inner.params, m.params.sessionId);
    }
  });
  async function attach({ sessionId, targetInfo }, parent) {
    const t = { type: targetInfo.type, url: targetInfo.url, nextId: 1, waiting: new Map(), parent };
    targets.set(sessionId, t);
    if (parent) {
      // route through the parent session
      const p = targets.get(parent);
      t.send = (method, params = {}) => {
        const id = t.nextId++;
        return new Promise((resolve) => {
          t.waiting.set(id, resolve);
          const message = JSON.stringify({ id, method, params });
          const pid = p.nextId++;
          p.waiting.set(pid, () => {});
          cdp
            .send("Target.sendMessageToTarget", {
              sessionId: parent,
              message: JSON.stringify({ id: pid, method: "Target.sendMessageToTarget", params: { sessionId, message } }),
            })
            .catch(() => resolve(null));
        });
      };
    } else t.send = (method, params) => send(sessionId, method, params);
    await t.send("Profiler.enable");
    await t.send("Profiler.setSamplingInterval", { interval: 200 });
    await t.send("Profiler.start");
    await t.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: true, flatten: false });
    await t.send("Runtime.runIfWaitingForDebugger");
  }
  cdp.on("Target.attachedToTarget", (e) => void attach(e));
  await cdp.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: true, flatten: false });
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  await cdp.send("Profiler.start");
  let pictures = 0;
  context.on("request", (r) => {
    if (r.url().includes("/mirelo/")) pictures++;
  });
  await page.goto(origin + "/");
  await page.waitForFunction(() => "__bench" in window, null, { timeout: 60_000 });
  const result = await page.evaluate(([c, s]) => window.__bench.first(c, s), [code, settle]);
  console.log(`${code} settle ${settle}: ${result.ms} ms, ${result.bytes} bytes, ${pictures} picture requests`);
  const profiles = [["page", (await cdp.send("Profiler.stop")).profile]];
  for (const [sessionId, t] of targets) {
    // a worker that has ended (the page's own, replaced by a cold start) answers nothing
    const r = await Promise.race([t.send("Profiler.stop"), new Promise((r) => setTimeout(() => r(null), 2000))]);
    if (r?.profile) profiles.push([`${t.type} ${t.url.split("/").pop()} ${sessionId.slice(0, 6)}`, r.profile]);
  }
  for (const [name, profile] of profiles) {
    if (outDir) {
      fs.mkdirSync(outDir, { recursive: true });
      fs.writeFileSync(path.join(outDir, `${name.replace(/[^a-z0-9-]+/gi, "_")}.cpuprofile`), JSON.stringify(profile));
    }
    summarize(name, profile);
  }
  await context.close();
} finally {
  await close();
}

function summarize(name, profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  const counts = new Map();
  profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) ?? 0) + (dt[i + 1] ?? 0)));
  let total = 0;
  let idle = 0;
  for (const [id, us] of counts) {
    const n = byId.get(id);
    const f = n.callFrame;
    const key = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.lineNumber}`;
    if (f.functionName === "(idle)" || f.functionName === "(program)") idle += us;
    else total += us;
    self.set(key, (self.get(key) ?? 0) + us);
  }
  const span = (profile.endTime - profile.startTime) / 1000;
  console.log(`\n== ${name}: span ${span.toFixed(0)} ms, busy ${(total / 1000).toFixed(0)} ms`);
  [...self.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, 25)
    .forEach(([k, us]) => console.log(`  ${(us / 1000).toFixed(1).padStart(7)} ms  ${k}`));
}
