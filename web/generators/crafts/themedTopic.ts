// A picture topic of the craft sheets: a key and label for the panel, a page theme and its pool.
import type { Rgb255, ThemedPool } from "../../framework/contract";

export interface ThemedTopic extends ThemedPool {
  key: string;
  label: string;
}

/** One table row; `pool` is a comma-separated list of picture keys. */
export const themedTopic = (key: string, label: string, title: string, start: string, end: string, startBg: Rgb255, endBg: Rgb255, ambient: [string, string], pool: string): ThemedTopic => ({
  key,
  label,
  title,
  start,
  end,
  startBg,
  endBg,
  ambient,
  pool: pool.split(",").map((k) => k.trim()),
});
