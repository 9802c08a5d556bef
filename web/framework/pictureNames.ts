import { countTopicRows } from "./countTopicsData";
import { slugNameOverrides, slugNames } from "./pictureNamesData";

export { slugNameOverrides, slugNames };

/** An image key with the Chinese name a sheet prints for it. */
export interface NamedSlug {
  slug: string;
  zh: string;
}

// Maps, so that keys such as "constructor" are never mistaken for entries.
const overrides = new Map(Object.entries(slugNameOverrides));
const base = new Map(Object.entries(slugNames));

/**
 * The Chinese name of a picture: the correction, else the base name, else the key itself.
 * slugToChinese("pig") → "小猪"; slugToChinese("apple") → "苹果".
 */
export function slugToChinese(key: string): string {
  return overrides.get(key) ?? base.get(key) ?? key;
}

/** True when a dictionary names the key (the name is not the key echoed back). */
export function hasChineseName(key: string): boolean {
  return overrides.has(key) || base.has(key);
}

/** A count topic's pool, in pool order, with names; a new list on every call. */
export function countTopicItems(topicKey: string): NamedSlug[] {
  const row = countTopicRows.find((r) => r.key === topicKey);
  return (row?.pool ?? []).map((slug) => ({ slug, zh: slugToChinese(slug) }));
}
