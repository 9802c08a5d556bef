// A private CUPS server on a free loopback port, configured under <home>/cups, for suites that
// list or print to queues of their own without touching the machine's printers.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Child, freePort, waitFor } from "./process";

export interface PrivateCups {
  child: Child;
  /** CUPS_SERVER and CUPS_SERVERROOT for the clients (and the host) to use. */
  env: Record<string, string>;
  root: string;
  /** Runs a CUPS client program (lpadmin by default) against this server; its output. */
  run(args: string[], cmd?: string): string;
}

const cupsdCandidates = ["/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"];

/** Starts cupsd under home and waits until its scheduler runs; undefined when cupsd is missing. */
export async function startPrivateCups(home: string): Promise<PrivateCups | undefined> {
  const bin = cupsdCandidates.find((p) => fs.existsSync(p));
  if (!bin) return undefined;
  const root = path.join(home, "cups");
  for (const d of ["conf/ppd", "spool", "cache", "state", "logs", "out", "client"]) fs.mkdirSync(path.join(root, d), { recursive: true });
  fs.chmodSync(home, 0o755);
  fs.chmodSync(root, 0o755);
  fs.chmodSync(path.join(root, "spool"), 0o1777);
  fs.chmodSync(path.join(root, "out"), 0o777);
  const port = await freePort();
  fs.writeFileSync(
    path.join(root, "conf/cupsd.conf"),
    `Listen 127.0.0.1:${port}\nLogLevel info\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n`,
  );
  fs.writeFileSync(
    path.join(root, "conf/cups-files.conf"),
    ["FileDevice Yes", "SystemGroup root", `Printcap ${root}/state/printcap`, `ServerRoot ${root}/conf`, `RequestRoot ${root}/spool`, `TempDir ${root}/spool`, `CacheDir ${root}/cache`, `StateDir ${root}/state`, `ErrorLog ${root}/logs/error_log`, `AccessLog ${root}/logs/access_log`, `PageLog ${root}/logs/page_log`, ""].join("\n"),
  );
  const child = new Child(bin, ["-f", "-c", path.join(root, "conf/cupsd.conf"), "-s", path.join(root, "conf/cups-files.conf")]);
  const env = { CUPS_SERVER: `127.0.0.1:${port}`, CUPS_SERVERROOT: path.join(root, "client") };
  const run = (args: string[], cmd = "lpadmin") =>
    execFileSync(cmd, args, { env: { ...process.env, ...env, HOME: home }, stdio: "pipe" }).toString();
  await waitFor("cupsd", async () => {
    try {
      // lpstat -r exits 0 either way; only its text tells.
      return run(["-r"], "lpstat").includes("scheduler is running") ? true : undefined;
    } catch {
      return undefined;
    }
  }, 20_000);
  return { child, env, root, run };
}
