// What the topic page makes of each item: its generator, its parameters and its page count.
import type { GenerateOptions, Generator } from "../../framework/contract";
import type { SheetResult } from "../../framework/document";
import { buildSheet } from "../../framework/sheetBuild";
import { localDateString } from "../../output/drawerHelpers";
import type { TopicFooter } from "../../output/pdfBulkTools";
import { parseRecommendedParams } from "../../service/endpoints";
import type { ChildProfile, Topic, TopicItem } from "../../service/records";
import { getGenerator, hasGenerator } from "../registry";

export const defaultThemeColor = "#FB923C";

export interface ItemPlan {
  generator: Generator | null;
  params: Record<string, unknown>;
}

export function planItem(item: TopicItem): ItemPlan {
  const generator = getGenerator(item.template_code);
  const parsed = parseRecommendedParams(item.recommended_params);
  return generator
    ? { generator, params: { ...generator.defaultParams, ...(parsed ?? {}) } }
    : { generator: null, params: parsed ?? {} };
}

export function topicItems(topic: Topic | null | undefined): TopicItem[] {
  return topic && Array.isArray(topic.items) ? topic.items : [];
}

export function themeColorOf(topic: Pick<Topic, "theme_color"> | null | undefined): string {
  return topic?.theme_color || defaultThemeColor;
}

/** The generator's page count rounded down; 1 when it is not a finite number above 0 or throws. */
export function pageCountOf(generator: Generator, params: Record<string, unknown>): number {
  try {
    const n = Math.floor(generator.getPageCount(params as never));
    return Number.isFinite(n) && n > 0 ? n : 1;
  } catch (err) {
    console.warn("[topic-item-card] getPageCount failed", err);
    return 1;
  }
}

// For the header's and the bar's sums: a count that is not usable adds nothing.
function countedPages(plan: ItemPlan): number {
  if (!plan.generator) return 0;
  try {
    const n = Math.floor(plan.generator.getPageCount(plan.params as never));
    return Number.isFinite(n) && n > 0 ? n : 0;
  } catch {
    return 0;
  }
}

export function sumPages(items: readonly TopicItem[]): number {
  return items.reduce((sum, item) => sum + countedPages(planItem(item)), 0);
}

export function selectableItems(topic: Topic | null | undefined): TopicItem[] {
  return topicItems(topic).filter((i) => hasGenerator(i.template_code));
}

/** The chosen items in topic order, whatever order they were clicked in. */
export function chosenItems(topic: Topic | null | undefined, selection: ReadonlySet<unknown>): TopicItem[] {
  return selectableItems(topic).filter((i) => selection.has(i.id));
}

/** The line at the foot of every topic page; it names the topic, never a host of ours. */
export function topicFooter(topic: Topic): TopicFooter {
  return { title: `${topic.title} · 禾页专题` };
}

export function topicBaseName(topic: Topic): string {
  return topic.title || topic.slug;
}

export function itemName(item: TopicItem): string {
  return item.caption || item.template_code;
}

export function generateOptions(child: ChildProfile | null, now: Date = new Date()): GenerateOptions {
  return child ? { withAnswer: false, personalization: { name: child.name, date: localDateString(now) } } : { withAnswer: false };
}

/** Generates one item without answers; an unregistered code fails. */
export async function generateItem(item: TopicItem, options: GenerateOptions): Promise<Uint8Array> {
  return (await generateItemSheet(item, options)).bytes;
}

/** The item's whole document, every picture it draws fetched, with what it could not draw. */
export async function generateItemSheet(item: TopicItem, options: GenerateOptions): Promise<SheetResult> {
  const { generator, params } = planItem(item);
  if (!generator) throw new Error(`generator 未注册: ${item.template_code}`);
  return buildSheet(generator, params as never, options);
}
