// In the host's web engine, a worker starts a picture worker of its own (a nested dedicated
// worker, as the document worker does) from the built page's own picture-worker module, and gets
// back the same streams as preparing the picture in Node.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { makePng } from "../../../web/framework/nodeSupport";
import { preparePicture } from "../../../web/framework/pictureStore";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { webDist } from "../lib/paths";

let host: RunningHost;
beforeAll(async () => {
  host = await launchHost();
}, 120_000);
afterAll(async () => {
  await host?.stop();
});

describe("picture workers in the host", () => {
  test("a worker's own worker prepares a picture as Node does", async () => {
    const chunk = fs.readdirSync(path.join(webDist, "assets")).find((f) => /^pictureWorker-.*\.js$/.test(f));
    expect(chunk, "the built page has a picture-worker module").toBeTruthy();
    const png = makePng(7, 5, (x, y) => [x * 30, y * 50, 120, 40 + x * y * 6]);
    const want = await preparePicture(png);
    if (want instanceof Error) throw want;

    const got = await host.session.executeAsync<{ ok: boolean; value: unknown }>(
      `const [url, png, done] = arguments;
       const outer = "onmessage = (e) => {" +
         "  const w = new Worker(e.data.url, { type: 'module' });" +
         "  let ready = false;" +
         "  w.onmessage = (r) => { if (r.data && r.data.ready) ready = true; else postMessage({ ok: ready, value: ready ? r.data : 'answered before saying it was ready' }); };" +
         "  w.onerror = (r) => postMessage({ ok: false, value: 'nested: ' + r.message });" +
         "  w.postMessage({ id: 7, source: new Uint8Array(e.data.png) });" +
         "};";
       const w = new Worker(URL.createObjectURL(new Blob([outer], { type: "text/javascript" })));
       const timer = setTimeout(() => done({ ok: false, value: "no answer in 30 s" }), 30000);
       w.onerror = (r) => { clearTimeout(timer); done({ ok: false, value: "outer: " + r.message }); };
       w.onmessage = (r) => {
         clearTimeout(timer);
         const v = r.data.value;
         done(r.data.ok && v.cost
           ? { ok: true, value: { id: v.id, width: v.cost.width, height: v.cost.height, bitsPerComponent: v.cost.bitsPerComponent,
               image: Array.from(v.cost.image), mask: v.cost.mask && Array.from(v.cost.mask) } }
           : r.data);
       };
       w.postMessage({ url, png });`,
      [`${PAGE_ORIGIN}/assets/${chunk}`, Array.from(png)],
    );
    expect(got).toEqual({
      ok: true,
      value: {
        id: 7,
        width: 7,
        height: 5,
        bitsPerComponent: want.bitsPerComponent,
        image: Array.from(want.image),
        mask: Array.from(want.mask!),
      },
    });
  }, 120_000);
});
