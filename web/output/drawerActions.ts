// What the drawer's buttons do with the sheet: build it (asking when pictures are missing), then
// save or print it through the output modules, and enter the plain sheet in the history.
import { createHistory } from "../service/endpoints";
import type { TemplateRecord } from "../service/records";
import { localDateString, nextPaint, withAnswerKey, type DrawerAction } from "./drawerHelpers";
import { drawerToast } from "./drawerToast";
import { buildSheet, pdfToImages, type GenerateOptions, type Generator, type GeneratorParams, type Personalization } from "./framework";
import type { HolesChoice } from "./holes";
import { imageBaseName, pdfFileName, printFileName } from "./names";
import { printPdf, type PrintOptions } from "./print";
import { chooseImageTarget, isShell, savePdfFile } from "./save";

export interface DrawerJob {
  action: DrawerAction;
  withAnswer: boolean;
  template: TemplateRecord;
  generator: Generator;
  /** The params as shown; the answer field is set here for the answer version. */
  params: GeneratorParams;
  pageCount: number;
  /** The child whose stamp the sheet carries, if any. */
  child: { name: string } | null;
  showPersonalization: boolean;
  print: PrintOptions;
  askHoles: (count: number, action: DrawerAction) => Promise<HolesChoice>;
  retryPreview: () => void;
  setProgress: (text: string) => void;
}

interface Step {
  job: DrawerJob;
  code: string;
  /** When the action started, for the file names. */
  at: number;
  build: () => Promise<Uint8Array | null>;
}

/** The stamp a sheet carries: the child's name and the date, and whether it is shown. */
export interface SheetStamp {
  personalization: Personalization;
  showPersonalization: boolean;
}

/** The stamp the preview and the document carry: the child's name and today's date. */
export function stampOf(child: { name: string } | null, showPersonalization: boolean): SheetStamp | null {
  return child ? { personalization: { name: child.name, date: localDateString() }, showPersonalization } : null;
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

// A document with holes goes out only when the user says so; "重试" builds it again.
async function buildAsked(job: DrawerJob, params: GeneratorParams, options: GenerateOptions): Promise<Uint8Array | null> {
  for (;;) {
    const { bytes, missingPictures } = await buildSheet(job.generator, params, options);
    if (missingPictures.length === 0) return bytes;
    console.warn(`[drawer] pictures_missing code=${job.generator.code} count=${missingPictures.length}`, missingPictures.map((m) => m.key).join(","));
    const choice = await job.askHoles(missingPictures.length, job.action);
    if (choice === "go") return bytes;
    if (choice === "cancel") return null;
    job.retryPreview();
  }
}

// Each answers true once the document went out, false when the user stopped it on the way.
async function exportPdf({ job, code, at, build }: Step): Promise<boolean> {
  console.info(`[drawer] export_pdf code=${code} answer=${job.withAnswer}`);
  const bytes = await build();
  if (!bytes) return false;
  const saved = await savePdfFile(bytes, pdfFileName(job.template.title, code, job.withAnswer, at));
  if (!saved) return false;
  if (saved.path !== null) drawerToast(`已保存到 ${saved.path}`);
  return true;
}

async function exportImages({ job, code, at, build }: Step): Promise<boolean> {
  console.info(`[drawer] export_images code=${code} answer=${job.withAnswer}`);
  // The folder is asked for before the pages are drawn, so the wait comes after the choice.
  const target = await chooseImageTarget(job.pageCount);
  if (!target) return false;
  const bytes = await build();
  if (!bytes) return false;
  job.setProgress(`正在生成 0 / ${job.pageCount} 张…`);
  const images = await pdfToImages(bytes, {
    scale: 3,
    onProgress: (n, count) => job.setProgress(`正在生成 ${n} / ${count} 张…`),
  });
  const base = imageBaseName(job.template.title, code, job.withAnswer, at);
  await target.save(images, base, (n, count) => job.setProgress(`正在保存 ${n} / ${count} 张…`));
  if (target.folder) drawerToast(images.length === 1 ? "已保存 1 张图片" : `已保存 ${images.length} 张图片到所选目录`);
  return true;
}

async function printSheet({ job, code, at, build }: Step): Promise<boolean> {
  console.info(`[drawer] print code=${code} answer=${job.withAnswer}`, "isShell=", isShell());
  const bytes = await build();
  if (!bytes) return false;
  const ok = await printPdf(bytes, printFileName(code, job.withAnswer, at), job.print);
  if (!ok) {
    console.info(`[drawer] print_cancelled code=${code}`);
    return false;
  }
  drawerToast(job.withAnswer ? "已发送答案版到打印机" : "已发送到打印机");
  return true;
}

const steps: Record<DrawerAction, (step: Step) => Promise<boolean>> = {
  export: exportPdf,
  "export-image": exportImages,
  print: printSheet,
};

const failures: Record<DrawerAction, [string, string]> = {
  export: ["[drawer] export_pdf_failed", "导出失败："],
  "export-image": ["[drawer] export_images_failed", "导出图片失败："],
  print: ["[drawer] print_failed", "打印失败："],
};

async function reportHistory({ template, params, pageCount }: DrawerJob): Promise<void> {
  const reply = await createHistory({
    template_code: template.code,
    template_title: template.title,
    params: JSON.stringify(params),
    page_count: pageCount,
  });
  if (reply && reply.code !== 0) console.warn("[drawer] history_report_failed code=", reply.code, "msg=", reply.msg);
}

/** Runs one action to its end; a failure is told in a toast, never thrown. */
export async function runDrawerAction(job: DrawerJob): Promise<void> {
  const { generator, withAnswer } = job;
  const at = Date.now();
  const params = withAnswer ? withAnswerKey(generator, job.params) : job.params;
  const options: GenerateOptions = { withAnswer, ...stampOf(job.child, job.showPersonalization) };
  try {
    // The busy state is on screen before a build that may hold the main thread for seconds.
    await nextPaint();
    const done = await steps[job.action]({ job, code: generator.code, at, build: () => buildAsked(job, params, options) });
    // The answer version is a companion of a sheet, not a sheet of its own.
    if (done && !withAnswer) await reportHistory(job);
  } catch (err) {
    console.warn(failures[job.action][0], err);
    drawerToast(failures[job.action][1] + errorText(err), "error");
  }
}
