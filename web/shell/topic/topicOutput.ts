// Bulk and single-item output of a topic: generate, merge, stamp the footer, then print or save.
import { pdfToImages } from "../../framework/pdfToImages";
import { mergePdfs, printBulk, stampTopicFooter } from "../../output/pdfBulkTools";
import type { PrintOptions } from "../../output/print";
import { saveImages, savePdf, type ExportFormat } from "../../output/save";
import type { ChildProfile, Topic, TopicItem } from "../../service/records";
import { showToast } from "../ui";
import { errorMessage } from "../update/policy";
import { generateItem, generateOptions, itemName, topicBaseName, topicFooter } from "./topicPlan";

export type OutputKind = "export" | "print";

export interface OutputContext {
  topic: Topic;
  child: ChildProfile | null;
  format: ExportFormat;
  printOptions: PrintOptions;
}

const verb = (kind: OutputKind) => (kind === "export" ? "导出" : "打印");

// False when the user cancelled the dialog.
async function deliver(kind: OutputKind, bytes: Uint8Array, name: string, ctx: OutputContext): Promise<boolean> {
  if (kind === "print") return printBulk(bytes, `${name}.pdf`, ctx.printOptions);
  if (ctx.format === "image") return saveImages(await pdfToImages(bytes, { scale: 3 }), name);
  return savePdf(bytes, `${name}.pdf`);
}

export async function runBulk(kind: OutputKind, items: readonly TopicItem[], ctx: OutputContext): Promise<void> {
  const { topic } = ctx;
  console.info(`[topic] bulk_${kind} slug=${topic.slug} count=${items.length}`);
  try {
    const options = generateOptions(ctx.child);
    const results = await Promise.allSettled(items.map((item) => generateItem(item, options)));
    const docs: Uint8Array[] = [];
    const failed: string[] = [];
    results.forEach((r, i) => {
      if (r.status === "fulfilled") docs.push(r.value);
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
    if (!(await deliver(kind, stamped, topicBaseName(topic), ctx))) return;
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
    const bytes = await generateItem(item, generateOptions(ctx.child));
    const stamped = await stampTopicFooter(bytes, topicFooter(topic));
    await deliver(kind, stamped, `${topicBaseName(topic)}_${itemName(item)}`, ctx);
  } catch (err) {
    console.error(`[topic] single_${kind}_failed`, err);
    showToast(`${verb(kind)}失败：${errorMessage(err)}`, "error");
  }
}
