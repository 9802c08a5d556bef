import { countTopics } from "./countTopics";

/** The frame pictures of every count-topic row (start, end, ambient), first seen first. */
export function countTopicFrameKeys(): string[] {
  const keys = new Set<string>();
  for (const t of countTopics) [t.start, t.end, ...t.ambient].forEach((k) => keys.add(k));
  return [...keys];
}
