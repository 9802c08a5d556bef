// Two fresh processes render every built sheet, answers included, from the real local service
// and pack: page for page the same.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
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

describe("two fresh processes", () => {
  test("render every built sheet, answers included, page for page the same", async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-determinism-"));
    const render = (out: string) =>
      new Promise<string>((resolve, reject) => {
        const child = spawn(process.execPath, [path.join(repoRoot, "scripts/vite-run.mjs"), "scripts/render-samples.ts", out], {
          cwd: repoRoot,
          env: { ...process.env, VITE_CONTENT_HOST: service.base, SAMPLES_CODES: "" },
          stdio: ["ignore", "pipe", "pipe"],
        });
        let log = "";
        child.stdout.on("data", (d) => (log += d));
        child.stderr.on("data", (d) => (log += d));
        child.on("exit", (code) => (code === 0 ? resolve(log) : reject(new Error(`render-samples exited ${code}\n${log.slice(-4000)}`))));
      });
    try {
      const [a, b] = [path.join(root, "a"), path.join(root, "b")];
      await Promise.all([render(a), render(b)]);
      const pdfs = fs.readdirSync(a).filter((f) => f.endsWith(".pdf")).sort();
      expect(pdfs).toEqual(fs.readdirSync(b).filter((f) => f.endsWith(".pdf")).sort());
      expect(pdfs.length).toBeGreaterThanOrEqual(Object.keys(generators).length);
      for (const pdf of pdfs) {
        for (const dir of [a, b]) execFileSync("pdftoppm", ["-r", "40", "-png", path.join(dir, pdf), path.join(dir, pdf.replace(/\.pdf$/, ""))]);
      }
      const pngs = fs.readdirSync(a).filter((f) => f.endsWith(".png")).sort();
      expect(pngs.length).toBeGreaterThanOrEqual(pdfs.length);
      const differ = pngs.filter((f) => !fs.readFileSync(path.join(a, f)).equals(fs.readFileSync(path.join(b, f))));
      expect(differ).toEqual([]);
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  }, 600_000);
});
