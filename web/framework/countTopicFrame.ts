import type { PageTheme } from "./contract";
import { countTopics } from "./countTopics";

/** The frame pictures of a theme table (start, end, ambient), first seen first, for preloading. */
export function themeFrameKeys(themes: readonly PageTheme[]): string[] {
  const keys = new Set<string>();
  for (const t of themes) [t.start, t.end, ...t.ambient].forEach((k) => keys.add(k));
  return [...keys];
}

/** The frame pictures of every count-topic row. */
export function countTopicFrameKeys(): string[] {
  return themeFrameKeys(countTopics);
}
