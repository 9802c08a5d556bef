// Bulk and single-item output of a topic: generate, merge, stamp the footer, then print or save.
import type { GenerateOptions } from "../../framework/contract";
import type { SheetResult } from "../../framework/document";
import { pdfToImages } from "../../framework/pdfToImages";
import type { HolesChoice } from "../../output/holes";
import { mergePdfs, printBulk, stampTopicFooter } from "../../output/pdfBulkTools";
import type { PrintOptions } from "../../output/print";
import { chooseImageTarget, savePdf, type ExportFormat } from "../../output/save";
import type { ChildProfile, Topic, TopicItem } from "../../service/records";
import { showToast } from "../ui";
import { errorMessage } from "../update/policy";
import { generateItemSheet, generateOptions, itemName, sumPages, topicBaseName, topicFooter } from "./topicPlan";

export type OutputKind = "export" | "print";

export interface OutputContext {
  topic: Topic;
  child: ChildProfile | null;
  format: ExportFormat;
  printOptions: PrintOptions;
  /** Asked once per output when pictures did not arrive; without it the output goes on as it is. */
  askHoles?: (count: number, kind: OutputKind) => Promise<HolesChoice>;
}

// Builds the items, and while some have holes asks once for the whole batch; "retry" builds only
// the items with holes again. Null when the user cancelled.
async function buildAll(
  kind: OutputKind,
  items: readonly TopicItem[],
  options: GenerateOptions,
  ctx: OutputContext,
): Promise<PromiseSettledResult<SheetResult>[] | null> {
  const results = await Promise.allSettled(items.map((item) => generateItemSheet(item, options)));
  for (;;) {
    const holed = results.flatMap((r, i) => (r.status === "fulfilled" && r.value.missingPictures.length > 0 ? [i] : []));
    if (holed.length === 0 || !ctx.askHoles) return results;
    const count = holed.reduce((n, i) => n + (results[i] as PromiseFulfilledResult<SheetResult>).value.missingPictures.length, 0);
    console.warn(`[topic] pictures_missing slug=${ctx.topic.slug} count=${count}`);
    const choice = await ctx.askHoles(count, kind);
    if (choice === "cancel") return null;
    if (choice === "go") return results;
    const again = await Promise.allSettled(holed.map((i) => generateItemSheet(items[i]!, options)));
    holed.forEach((i, k) => (results[i] = again[k]!));
  }
}

const verb = (kind: OutputKind) => (kind === "export" ? "导出" : "打印");

// False when the user cancelled the dialog. In the shell the folder for pictures is asked for
// before the pages are drawn, so the wait comes after the choice.
async function deliver(kind: OutputKind, bytes: Uint8Array, name: string, ctx: OutputContext, pageCount: number): Promise<boolean> {
  if (kind === "print") return printBulk(bytes, `${name}.pdf`, ctx.printOptions);
  if (ctx.format === "image") {
    const target = await chooseImageTarget(pageCount);
    if (!target) return false;
    await target.save(await pdfToImages(bytes, { scale: 3 }), name);
    return true;
  }
  return savePdf(bytes, `${name}.pdf`);
}

export async function runBulk(kind: OutputKind, items: readonly TopicItem[], ctx: OutputContext): Promise<void> {
  const { topic } = ctx;
  console.info(`[topic] bulk_${kind} slug=${topic.slug} count=${items.length}`);
  try {
    const options = generateOptions(ctx.child);
    const results = await buildAll(kind, items, options, ctx);
    if (!results) return;
    const docs: Uint8Array[] = [];
    const made: TopicItem[] = [];
    const failed: string[] = [];
    results.forEach((r, i) => {
      if (r.status === "fulfilled") {
        docs.push(r.value.bytes);
        made.push(items[i]!);
      }
      else {
        console.warn("[topic] bulk_item_failed", items[i].caption, r.reason);
        failed.push(itemName(items[i]));
      }
    });
    if (docs.length === 0) {
      showToast(`生成全部失败：${failed.slice(0, 3).join(", ")}`, "error");
      return;
    }
    const stamped = await stampTopicFooter(await mergePdfs(docs), topicFooter(topic));
    if (!(await deliver(kind, stamped, topicBaseName(topic), ctx, sumPages(made)))) return;
    if (failed.length > 0) showToast(`已${verb(kind)}，${failed.length} 项失败已跳过`, "warn");
  } catch (err) {
    console.error(`[topic] bulk_${kind}_failed`, err);
    showToast(`${verb(kind)}失败：${errorMessage(err)}`, "error");
  }
}

export async function runSingle(kind: OutputKind, item: TopicItem, ctx: OutputContext): Promise<void> {
  const { topic } = ctx;
  console.info(`[topic] single_${kind} slug=${topic.slug} code=${item.template_code}`);
  try {
    const built = await buildAll(kind, [item], generateOptions(ctx.child), ctx);
    if (!built) return;
    const only = built[0]!;
    if (only.status === "rejected") throw only.reason;
    const bytes = only.value.bytes;
    const stamped = await stampTopicFooter(bytes, topicFooter(topic));
    await deliver(kind, stamped, `${topicBaseName(topic)}_${itemName(item)}`, ctx, sumPages([item]));
  } catch (err) {
    console.error(`[topic] single_${kind}_failed`, err);
    showToast(`${verb(kind)}失败：${errorMessage(err)}`, "error");
  }
}
