// A pattern sheet built by the window's own document worker (WebKitGTK, whose workers cannot decode
// an SVG) has the bytes of the same sheet built in Node, and its outlines are the pack's drawings,
// not ones traced from the colour pictures.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";
import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";
import { generateSheet } from "../../../web/framework/document";
import { provideCjkFontBytes } from "../../../web/framework/fonts";
import { cjkFontBytesForTests } from "../../../web/framework/nodeSupport";
import { outlineFromColour, outlineSvgUrl, renderSvgPixels } from "../../../web/generators/crafts/outlines";
import { generatePatternColoringPdf, patternColoringDefaults, planPatternPage } from "../../../web/generators/crafts/patternColoring";
import { decodePng } from "../../../web/generators/crafts/pixels";
import { launchHost, PAGE_ORIGIN, type RunningHost } from "../lib/host";
import { localService, repoRoot, webDist } from "../lib/paths";
import { Child, waitFor } from "../lib/process";

const SERVICE_PORT = 10003;
const pack = path.join(repoRoot, "build", "content");

let tmp: string;
let service: Child;
let host: RunningHost;

beforeAll(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-pattern-window-"));
  service = new Child(localService, ["--port", String(SERVICE_PORT), "--data", path.join(tmp, "service"), "--outbox", path.join(tmp, "outbox.log"), "--content", pack]);
  await waitFor("local service", async () => (service.output.includes("listening on") ? true : undefined), 20_000).catch((e) => {
    throw new Error(`${String(e)}\n${service.output}`);
  });
  host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
}, 120_000);

afterAll(async () => {
  await host?.stop();
  await service?.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

// pdf-lib stamps the time of building into the document's info (inside a compressed object
// stream); with that time set alike and the objects written out plainly, every byte must agree.
async function undated(bytes: Uint8Array): Promise<Buffer> {
  const doc = await PDFDocument.load(bytes, { updateMetadata: false });
  doc.setCreationDate(new Date(0));
  doc.setModificationDate(new Date(0));
  return Buffer.from(await doc.save({ useObjectStreams: false, updateFieldAppearances: false }));
}

// The soft masks (alpha planes) of the document's pictures, inflated.
async function alphaPlanes(bytes: Uint8Array): Promise<Buffer[]> {
  const doc = await PDFDocument.load(bytes);
  const out: Buffer[] = [];
  for (const [, o] of doc.context.enumerateIndirectObjects()) {
    if (!(o instanceof PDFRawStream) || o.dict.get(PDFName.of("ColorSpace")) !== PDFName.of("DeviceGray")) continue;
    if (o.dict.get(PDFName.of("Filter")) !== PDFName.of("FlateDecode")) continue;
    out.push(inflateSync(Buffer.from(o.contents)));
  }
  return out;
}

const alphaOf = (data: Uint8Array) => Buffer.from(data.filter((_, i) => i % 4 === 3));

async function buildInWindow(params: unknown): Promise<Uint8Array> {
  const chunk = fs.readdirSync(path.join(webDist, "assets")).find((f) => /^sheetWorker-.*\.js$/.test(f));
  expect(chunk, "the built page has a document-worker module").toBeTruthy();
  const got = await host.session.executeAsync<{ ok: boolean; value: string }>(
    `const [url, params, done] = arguments;
     const w = new Worker(url, { type: "module" });
     const timer = setTimeout(() => done({ ok: false, value: "no document in 150 s" }), 150000);
     w.onerror = (e) => { clearTimeout(timer); done({ ok: false, value: "worker: " + e.message }); };
     w.onmessage = (e) => {
       clearTimeout(timer);
       w.terminate();
       if (e.data.error) return done({ ok: false, value: e.data.error });
       const b = e.data.bytes;
       let s = "";
       for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
       done({ ok: e.data.missingPictures.length === 0, value: e.data.missingPictures.length ? JSON.stringify(e.data.missingPictures) : btoa(s) });
     };
     w.postMessage({ id: 1, code: "pattern-coloring", params, options: {} });`,
    [`${PAGE_ORIGIN}/assets/${chunk}`, params],
  );
  expect(got.ok, got.value).toBe(true);
  return new Uint8Array(Buffer.from(got.value, "base64"));
}

describe("pattern colouring in the window", () => {
  test("the window's worker builds the bytes Node builds, with the pack's own outlines", async () => {
    const params = { ...patternColoringDefaults, topic: "fruits", patternType: "ABC", rows: 4, cycles: 4, count: 1, seed: 11 };
    const windowBytes = await buildInWindow(params);

    provideCjkFontBytes(cjkFontBytesForTests());
    const warn = vi.spyOn(console, "warn");
    const node = await generateSheet(generatePatternColoringPdf, params);
    expect(warn.mock.calls.filter((c) => String(c[0]).includes("svg_render_failed"))).toEqual([]);
    warn.mockRestore();
    expect(node.missingPictures).toEqual([]);
    expect(windowBytes.length).toBeGreaterThan(10_000);
    // the dates sit after every page, picture and font object: the bytes before them agree as built
    const firstDiffer = windowBytes.findIndex((b, i) => b !== node.bytes[i]);
    expect(firstDiffer).toBeGreaterThan(0.9 * windowBytes.length);
    expect((await undated(windowBytes)).equals(await undated(node.bytes)), "window and Node documents differ").toBe(true);

    // every row's plain outline is the pack's SVG drawing as the rasteriser draws it, and not the
    // outline traced from its colour picture
    const planes = await alphaPlanes(windowBytes);
    const keys = planPatternPage(params, 0).rows.map((r) => r.slug).filter((k) => outlineSvgUrl(k));
    expect(keys.length).toBeGreaterThanOrEqual(3);
    for (const key of keys) {
      const svgUrl = outlineSvgUrl(key);
      const svg = new Uint8Array(fs.readFileSync(path.join(pack, new URL(svgUrl!).pathname)));
      const drawn = await renderSvgPixels(svg);
      expect(drawn, key).not.toBeNull();
      expect(planes.some((p) => p.equals(alphaOf(drawn!.data))), `${key}: the pack's outline is in the document`).toBe(true);
      const colourFile = fs.readdirSync(path.join(pack, "mirelo", "flashcard"), { recursive: true }).map(String).find((f) => f.endsWith(`/${key}.png`))!;
      const traced = outlineFromColour(decodePng(new Uint8Array(fs.readFileSync(path.join(pack, "mirelo", "flashcard", colourFile)))));
      expect(planes.some((p) => p.equals(alphaOf(traced.data))), `${key}: no traced outline`).toBe(false);
    }
  }, 300_000);
});
