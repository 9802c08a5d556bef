// A4 on paper: a queue whose default paper is Letter receives the sheet as an A4 job, through
// the viewer's dialog in the real host and through `lp`, where a job without our options would
// be fitted onto Letter.
import { execFile, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import { startPrivateCups, type PrivateCups } from "../lib/cups";
import { launchHost, type RunningHost } from "../lib/host";
import { onePagePdf } from "../lib/pdf";
import { keysUntilClosed } from "../lib/keys";
import { waitFor } from "../lib/process";

const run = promisify(execFile);
let host: RunningHost;
let cups: PrivateCups | undefined;
let tmp = "";
const out = (queue: string) => path.join(tmp, "cups", "out", `${queue}.out`);
const QUEUES = ["Letter-Plain", "Letter-Viewer", "Letter-Lp"];

// One A4 page (595 × 842 pt) with a square in its top left corner.
const a4Pdf = () => onePagePdf("0 0 1 rg 40 742 60 60 re f");

// The page sizes (in points, rounded) of the PDF a queue wrote: the driver puts a printer
// header in front of the PDF, which pdfinfo is given without.
async function jobPageSizes(queue: string): Promise<string[]> {
  const job = await waitFor(`the job in ${queue}'s file`, async () => {
    const f = out(queue);
    if (!fs.existsSync(f)) return undefined;
    const bytes = fs.readFileSync(f);
    return bytes.includes("%%EOF") ? bytes : undefined;
  }, 90_000);
  const pdf = path.join(tmp, `${queue}.pdf`);
  fs.writeFileSync(pdf, job.subarray(job.indexOf("%PDF-")));
  const info = execFileSync("pdfinfo", ["-f", "1", "-l", "99", pdf], { encoding: "utf8" });
  return [...info.matchAll(/^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/gm)].map((m) => `${Math.round(Number(m[1]))} x ${Math.round(Number(m[2]))}`);
}

async function xdotool(args: string[]): Promise<string> {
  const { stdout } = await run("xdotool", args, { env: { ...process.env, DISPLAY: host.display } });
  return stdout.trim();
}

beforeAll(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), "mirelo-a4-"));
  cups = await startPrivateCups(tmp);
  if (!cups) throw new Error("cupsd is needed for this suite (Debian package cups-daemon)");
  for (const q of QUEUES) {
    cups.run(["-p", q, "-E", "-v", `file://${out(q)}`, "-m", "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd", "-o", "PageSize=Letter", "-o", "media-default=Letter"]);
  }
  cups.run(["-d", "Letter-Plain"]);
  host = await launchHost({ env: { MESA_SHADER_CACHE_DISABLE: "true", ...cups.env } });
}, 180_000);

afterAll(async () => {
  await host?.stop();
  await cups?.child.stop();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

describe("A4 on a Letter queue", () => {
  test("the queue's own default is Letter: a plain lp job is fitted onto 612 × 792", async () => {
    const file = path.join(tmp, "plain.pdf");
    fs.writeFileSync(file, a4Pdf());
    cups!.run(["-d", "Letter-Plain", "--", file], "lp");
    expect(await jobPageSizes("Letter-Plain")).toEqual(["612 x 792"]);
  });

  test("the viewer's dialog in the host sends an A4 job (595 × 842)", async () => {
    const file = path.join(host.home.root, "Documents", "练习 A4.pdf");
    fs.writeFileSync(file, a4Pdf());
    const answer = host.session.invoke("print_pdf_native_dialog", { path: file, printer: "Letter-Viewer" });
    const ids = await waitFor(
      "the print dialog",
      async () => (await xdotool(["search", "--onlyvisible", "--name", "^Print$"]).catch(() => "")) || undefined,
      30_000,
    );
    const dialog = ids.split("\n")[0];
    // Return prints once the dialog lists the preselected queue (before that it does nothing).
    await keysUntilClosed(host.display, dialog, [["key", "Return"]]);
    expect(await answer).toEqual({ ok: true, value: "printed" });
    expect(await jobPageSizes("Letter-Viewer")).toEqual(["595 x 842"]);
  });

  test("print_pdf (lp) sends an A4 job too", async () => {
    const file = path.join(host.home.root, "Documents", "lp A4.pdf");
    fs.writeFileSync(file, a4Pdf());
    expect(await host.session.invoke("print_pdf", { path: file, printer: "Letter-Lp" })).toEqual({ ok: true, value: "submitted" });
    expect(await jobPageSizes("Letter-Lp")).toEqual(["595 x 842"]);
  });
});
