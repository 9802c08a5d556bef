// Starts the automation-enabled host (build/app-test/mirelo) on a private Xvfb display under
// WebKitWebDriver, with a throw-away HOME and XDG folders.
//
//   const host = await launchHost();
//   await host.session.title();          // "禾页 · ze，vaz"
//   await host.session.invoke("greet", { name: "x" });
//   await host.stop();
//
// The host's page is "mirelo://localhost/"; every invoke runs in that page.
import fs from "node:fs";
import { testHost } from "./paths";
import { makeTempHome, sleep, waitFor, type TempHome } from "./process";
import { descendants } from "./procs";
import { WebDriverServer, type WebDriverSession } from "./webdriver";
import { startXvfb, type Xvfb } from "./xvfb";

export const PAGE_ORIGIN = "mirelo://localhost";

export interface HostOptions {
  // Extra environment for the host (e.g. the service host of a running localservice).
  env?: Record<string, string>;
  binary?: string;
  // Fills the throw-away home before the host starts (files a start-up should find).
  prepareHome?: (home: TempHome) => void;
}

export interface RunningHost {
  session: WebDriverSession;
  home: TempHome;
  display: string;
  // Everything the driver and the host wrote (for failure messages).
  output(): string;
  // What the X server printed.
  displayOutput(): string;
  // WebKitWebDriver's process id: the host runs below it. Only meaningful while driverRunning().
  driverPid(): number;
  driverRunning(): boolean;
  // Signals the driver if it still runs (never a later process with its id).
  signalDriver(signal: NodeJS.Signals): void;
  stop(): Promise<void>;
}

export async function launchHost(opts: HostOptions = {}): Promise<RunningHost> {
  const binary = opts.binary ?? testHost;
  if (!fs.existsSync(binary)) throw new Error(`${binary} is missing; run make build first`);
  const xvfb: Xvfb = await startXvfb();
  const home = makeTempHome();
  opts.prepareHome?.(home);
  let driver: WebDriverServer | undefined;
  try {
    driver = await WebDriverServer.start({
      DISPLAY: xvfb.display,
      GDK_BACKEND: "x11",
      WAYLAND_DISPLAY: "",
      NO_AT_BRIDGE: "1",
      ...home.env,
      ...(opts.env ?? {}),
    });
    const session = await driver.newSession(binary);
    await session.setTimeouts({ script: 60_000, pageLoad: 60_000 });
    // The first page load may still be under way when the session starts.
    await waitFor("the page", async () =>
      (await session.execute<string>("return document.readyState")) === "complete" ? true : undefined,
    );
    const d = driver;
    return {
      session,
      home,
      display: xvfb.display,
      output: () => d.child.output,
      displayOutput: () => xvfb.output(),
      driverPid: () => d.child.proc.pid ?? 0,
      driverRunning: () => d.child.running,
      signalDriver: (signal) => {
        if (d.child.running) d.child.proc.kill(signal);
      },
      stop: async () => {
        const pid = d.child.proc.pid ?? 0;
        await session.delete().catch(() => undefined);
        // Let the host and its web-engine processes end before their home goes away. Only while
        // the driver runs is its id its own: once it has ended, a newer process (another suite's
        // driver) can have the id, and its children must not be taken for ours.
        const ours = () => (d.child.running ? descendants(pid) : new Map<number, string>());
        for (let i = 0; i < 50 && ours().size > 0; i++) await sleep(100);
        for (const p of ours().keys()) {
          try {
            process.kill(p, "SIGKILL");
          } catch {
            // already gone
          }
        }
        await d.stop();
        await xvfb.stop();
        home.remove();
      },
    };
  } catch (e) {
    const out = driver?.child.output ?? "";
    await driver?.stop();
    await xvfb.stop();
    home.remove();
    throw new Error(`${String(e)}\n${out}`);
  }
}
