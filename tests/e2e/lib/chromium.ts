// Headless Debian Chromium through playwright-core, with a fresh profile each time.
//
//   const web = await openChromium();           // serves web/dist, opens a browser
//   const page = await web.context.newPage();
//   await page.goto(web.url + "/");
//   await web.close();
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium, type BrowserContext } from "playwright-core";
import { serveStatic, type StaticServer } from "./static-server";

export const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface ChromiumRun {
  context: BrowserContext;
  // The static server's origin for web/dist (or the folder given).
  url: string;
  server: StaticServer;
  close(): Promise<void>;
}

export async function openChromium(opts: { root?: string; viewport?: { width: number; height: number } } = {}): Promise<ChromiumRun> {
  const server = await serveStatic(opts.root);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-chromium-"));
  try {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM,
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: opts.viewport ?? { width: 1280, height: 820 },
    });
    return {
      context,
      url: server.url,
      server,
      close: async () => {
        await context.close();
        await server.close();
        fs.rmSync(profile, { recursive: true, force: true });
      },
    };
  } catch (e) {
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
}
