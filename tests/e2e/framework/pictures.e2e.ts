// Pictures against the real local service and pack: a slowed host still gives whole sheets, and
// the samples script names what did not arrive.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import os from "node:os";
import path from "node:path";
import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { generateSheet } from "../../../web/framework/document";
import { provideCjkFontBytes } from "../../../web/framework/fonts";
import { cjkFontBytesForTests } from "../../../web/framework/nodeSupport";
import { flashcardImageUrls, imageCache, maxRequestsInFlight, setImageFetch } from "../../../web/framework/pictures";
import { generators } from "../../../web/sheets/registry";
import { repoRoot } from "../lib/paths";
import { startService, type Service } from "../shell/support";

let service: Service;
beforeAll(async () => {
  service = await startService();
});
afterAll(async () => {
  await service?.stop();
});

interface SlowProxy {
  base: string;
  requests: Map<string, number>;
  most: number;
  close(): Promise<void>;
}

// A busy host: it works on six requests at a time, each taking delayMs before its status, and
// queues the rest, so a client that sends more at once meets its time limit while they wait.
async function slowProxy(target: string, delayMs: number, workers = 6, override?: (url: string) => number | undefined): Promise<SlowProxy> {
  let now = 0;
  let busy = 0;
  const queue: (() => void)[] = [];
  const state = { requests: new Map<string, number>(), most: 0 };
  const server = http.createServer((req, res) => {
    const url = req.url ?? "/";
    state.requests.set(url, (state.requests.get(url) ?? 0) + 1);
    state.most = Math.max(state.most, ++now);
    res.on("close", () => now--);
    const work = () =>
      setTimeout(async () => {
        try {
          const status = override?.(url);
          if (status !== undefined) {
            res.writeHead(status);
            res.end();
            return;
          }
          const reply = await fetch(target + url);
          const body = Buffer.from(await reply.arrayBuffer());
          if (!res.destroyed) {
            res.writeHead(reply.status, { "Content-Type": reply.headers.get("content-type") ?? "application/octet-stream" });
            res.end(body);
          }
        } catch {
          if (!res.destroyed) {
            res.writeHead(502);
            res.end();
          }
        } finally {
          busy--;
          queue.shift()?.();
        }
      }, delayMs);
    if (busy < workers) {
      busy++;
      work();
    } else {
      queue.push(() => {
        busy++;
        work();
      });
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    base,
    get requests() {
      return state.requests;
    },
    get most() {
      return state.most;
    },
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

const packFile = (url: string) => path.join(repoRoot, "build", "content", decodeURIComponent(new URL(url).pathname));

async function colourImages(bytes: Uint8Array): Promise<number> {
  const doc = await PDFDocument.load(bytes);
  return doc.context
    .enumerateIndirectObjects()
    .filter(([, o]) => o instanceof PDFRawStream && o.dict.get(PDFName.of("ColorSpace")) === PDFName.of("DeviceRGB")).length;
}

describe("a slowed content host", () => {
  let proxy: SlowProxy;
  beforeAll(async () => {
    // 1.5 s per request, six at a time: a pool of hundreds sent at once would mostly time out
    proxy = await slowProxy(service.base, 1500);
    setImageFetch((input, init) => {
      const u = new URL(String(input));
      return fetch(proxy.base + u.pathname + u.search, init);
    });
    provideCjkFontBytes(cjkFontBytesForTests());
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });
  afterAll(async () => {
    setImageFetch(null);
    vi.restoreAllMocks();
    await proxy?.close();
  });

  test.each(["number-bonds", "spot-diff"])(
    "%s: a pool far larger than the requests in flight, and every picture the pack holds is drawn",
    async (code) => {
      imageCache.clear();
      proxy.requests.clear();
      const g = generators[code]!;
      const { bytes, missingPictures } = await generateSheet(g.generatePdf, { ...g.defaultParams }, {});
      // only pictures the pack lacks may be missing
      for (const m of missingPictures) {
        expect(m.reason, m.key).toBe("absent");
        expect(fs.existsSync(packFile(flashcardImageUrls.get(m.key) ?? "http://x/none")), m.key).toBe(false);
      }
      const asked = [...proxy.requests.keys()];
      expect(asked.length).toBeGreaterThan(maxRequestsInFlight * 4);
      expect(proxy.most).toBeLessThanOrEqual(maxRequestsInFlight);
      expect([...proxy.requests.values()].every((n) => n === 1)).toBe(true);
      const held = asked.filter((u) => fs.existsSync(packFile("http://x" + u)));
      expect(held.length + missingPictures.length).toBe(asked.length);
      // each picture that arrived is one colour image of the document
      expect(await colourImages(bytes)).toBe(held.length);
    },
    240_000,
  );
});

function renderSamples(out: string, host: string, codes = ""): Promise<{ code: number | null; log: string }> {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(repoRoot, "scripts/vite-run.mjs"), "scripts/render-samples.ts", out], {
      cwd: repoRoot,
      env: { ...process.env, VITE_CONTENT_HOST: host, SAMPLES_CODES: codes },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let log = "";
    child.stdout.on("data", (d) => (log += d));
    child.stderr.on("data", (d) => (log += d));
    child.on("exit", (code) => resolve({ code, log }));
  });
}

describe("samples", () => {
  test("fail naming a picture the pack holds that did not arrive; one it lacks is only listed", async () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-samples-"));
    let refuse = "";
    let lack = "";
    const proxy = await slowProxy(service.base, 0, 6, (url) => (url === refuse ? 503 : url === lack ? 404 : undefined));
    try {
      const whole = await renderSamples(out, proxy.base, "arithmetic");
      expect(whole.code, whole.log).toBe(0);
      const drawn = [...proxy.requests.keys()].filter((u) => fs.existsSync(packFile("http://x" + u)));
      expect(drawn.length).toBeGreaterThan(2);
      const keyOf = (u: string) => path.basename(new URL("http://x" + u).pathname, ".png");
      [refuse, lack] = [drawn[0]!, drawn[1]!];
      const holed = await renderSamples(out, proxy.base, "arithmetic");
      expect(holed.code).toBe(1);
      expect(holed.log).toContain(`arithmetic: ${keyOf(refuse)} (did not arrive)`);
      expect(holed.log).toMatch(new RegExp(`pictures the pack lacks[^]*\\n  ${keyOf(lack)}  \\(arithmetic`));
      refuse = "";
      const listed = await renderSamples(out, proxy.base, "arithmetic");
      expect(listed.code, listed.log).toBe(0);
      expect(listed.log).toContain(`  ${keyOf(lack)}  (arithmetic`);
    } finally {
      await proxy.close();
      fs.rmSync(out, { recursive: true, force: true });
    }
  }, 300_000);
});
