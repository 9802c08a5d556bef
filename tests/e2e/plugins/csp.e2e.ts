// The page's content security policy in the real host: text from a hostile service cannot make
// the window load anything from a host outside our own origins and the service hosts.
import http from "node:http";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { freePort, sleep, waitFor } from "../lib/process";

const SERVICE_PORT = 10003;

let host: RunningHost;
let elsewherePort = 0;
const servers: http.Server[] = [];
// Requests that reached each server, by path.
const hits: Record<"service" | "elsewhere", string[]> = { service: [], elsewhere: [] };

const hostileTopic = () => ({
  code: 0,
  msg: "ok",
  data: {
    slug: "summer",
    title: "暑假每日一练",
    subtitle: "",
    description: "",
    cover_emoji: "🌞",
    theme_color: `url(http://127.0.0.1:${elsewherePort}/theme-color)`,
    items: [],
  },
});

function listen(port: number, name: "service" | "elsewhere"): Promise<http.Server> {
  return new Promise((resolve, reject) => {
    const srv = http.createServer((req, res) => {
      hits[name].push(req.url ?? "");
      if (name === "service" && req.url?.startsWith("/api/v1/mirelo/topic/active")) {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify(hostileTopic()));
      } else if (name === "service" && req.url?.startsWith("/api/")) {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify({ code: 0, msg: "ok", data: { list: [], total: 0 } }));
      } else {
        // A one-pixel picture for anything else, so that a load that is allowed succeeds.
        res.writeHead(200, { "Content-Type": "image/gif", "Access-Control-Allow-Origin": "*" });
        res.end(Buffer.from("R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=", "base64"));
      }
    });
    srv.once("error", reject);
    srv.listen(port, "127.0.0.1", () => resolve(srv));
  });
}

const page = <T = unknown>(script: string, args: unknown[] = []) => host.session.execute<T>(script, args);

beforeAll(async () => {
  const until = Date.now() + 20_000;
  for (;;) {
    try {
      servers.push(await listen(SERVICE_PORT, "service"));
      break;
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code !== "EADDRINUSE") throw e;
      if (Date.now() > until) throw new Error(`port ${SERVICE_PORT} is held by another server; stop it and run again`);
      await sleep(500);
    }
  }
  elsewherePort = await freePort();
  servers.push(await listen(elsewherePort, "elsewhere"));
  host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
  await page("localStorage.setItem('mirelo.access_token', 'token-from-earlier'); localStorage.setItem('mirelo.email', 'mum@example.com');");
  await host.session.navigate(`${PAGE_ORIGIN}/`);
}, 180_000);

afterAll(async () => {
  await host?.stop();
  for (const s of servers) await new Promise((r) => s.close(r));
});

// Loads the same things from `origin` that a hostile text could ask for, and reports the
// policy violations the page saw for them.
async function probe(origin: string, tag: string): Promise<string[]> {
  return host.session.executeAsync<string[]>(
    `const [origin, tag, done] = arguments;
     const seen = [];
     const onViolation = (e) => seen.push(e.violatedDirective + " " + e.blockedURI);
     document.addEventListener("securitypolicyviolation", onViolation);
     const box = document.createElement("div");
     box.style.cssText = "width:10px;height:10px;background:url(" + origin + "/" + tag + "-background)";
     document.body.appendChild(box);
     const img = new Image();
     const loaded = new Promise((r) => { img.onload = () => r("load"); img.onerror = () => r("error"); });
     img.src = origin + "/" + tag + "-image";
     document.body.appendChild(img);
     const fetched = fetch(origin + "/" + tag + "-fetch").then(() => "ok", () => "refused");
     const script = document.createElement("script");
     const ran = new Promise((r) => { script.onload = () => r("load"); script.onerror = () => r("error"); });
     script.src = origin + "/" + tag + "-script";
     document.head.appendChild(script);
     Promise.all([loaded, fetched, ran]).then(() => setTimeout(() => {
       getComputedStyle(box).backgroundImage;
       document.removeEventListener("securitypolicyviolation", onViolation);
       box.remove(); img.remove(); script.remove();
       done(seen);
     }, 200));`,
    [origin, tag],
  );
}

describe("the content security policy", () => {
  test("a topic whose theme_color is url(...) to another host makes no request there", async () => {
    await waitFor("the topic request", async () => (hits.service.some((p) => p.startsWith("/api/v1/mirelo/topic/active")) ? true : undefined), 60_000);
    await waitFor("the topic banner", async () => ((await page<boolean>(`return !!document.querySelector('[data-testid="topic-banner"]');`)) ? true : undefined), 60_000);
    // A picture from the service host asked for after the banner: once it has arrived, an
    // allowed request made before it would have arrived too.
    await page(`const d = document.createElement("div"); d.style.cssText = "width:9px;height:9px;background:url(http://127.0.0.1:${SERVICE_PORT}/after-banner)"; document.body.appendChild(d);`);
    await waitFor("the later picture at the service", async () => (hits.service.includes("/after-banner") ? true : undefined), 30_000);
    expect(hits.elsewhere).toEqual([]);
  });

  test("pictures, fetches and scripts from another host are refused; from the service host pictures and fetches load", async () => {
    const before = hits.elsewhere.length;
    const refused = await probe(`http://127.0.0.1:${elsewherePort}`, "hostile");
    expect(hits.elsewhere.slice(before)).toEqual([]);
    // WebKit names each refusal with its directive.
    for (const d of ["img-src", "connect-src", "script-src"])
      expect(refused.some((v) => v.startsWith(d)), `${d} in ${JSON.stringify(refused)}`).toBe(true);

    // The same from the service host: pictures and fetches load (the window does make such
    // loads), scripts come only from our own scheme.
    const allowed = await probe(`http://127.0.0.1:${SERVICE_PORT}`, "allowed");
    expect(allowed.map((v) => v.replace(/^script-src(-elem)? /, "script-src "))).toEqual([`script-src http://127.0.0.1:${SERVICE_PORT}/allowed-script`]);
    for (const what of ["allowed-background", "allowed-image", "allowed-fetch"]) expect(hits.service, what).toContain(`/${what}`);
    expect(hits.service).not.toContain("/allowed-script");
  });

  test("the page's own blob: and data: pictures and its module worker still work", async () => {
    const r = await host.session.executeAsync<string[]>(
      `const done = arguments[0];
       const gif = "R0lGODlhAQABAAAAACwAAAAAAQABAAACAkQBADs=";
       const load = (src) => new Promise((r) => { const i = new Image(); i.onload = () => r("load"); i.onerror = () => r("error"); i.src = src; });
       const bytes = Uint8Array.from(atob(gif), (c) => c.charCodeAt(0));
       const blobUrl = URL.createObjectURL(new Blob([bytes], { type: "image/gif" }));
       const worker = new Promise((r) => {
         const w = new Worker(URL.createObjectURL(new Blob(["postMessage('up')"], { type: "text/javascript" })));
         w.onmessage = (e) => { r(e.data); w.terminate(); };
         w.onerror = () => r("error");
       });
       Promise.all([load("data:image/gif;base64," + gif), load(blobUrl), worker]).then(done);`,
    );
    expect(r).toEqual(["load", "load", "up"]);
  });
});
