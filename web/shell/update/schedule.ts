// The update dialog's check sources and their minimum time since the last check.
export type CheckSource = "startup" | "visibility" | "online" | "interval" | "manual";

export const startDelayMs = 5000;
export const intervalMs = 360 * 60 * 1000;

export const minIntervals: Record<CheckSource, number | null> = {
  startup: null,
  visibility: 3_600_000,
  online: 1_800_000,
  interval: 3_600_000,
  manual: null,
};

/** True when an automatic check must wait: its source has a minimum interval not yet passed. */
export function isThrottled(source: CheckSource, manual: boolean, lastCheckAt: number, now: number): boolean {
  const min = minIntervals[source];
  if (manual || min === null || !lastCheckAt) return false;
  return now - lastCheckAt < min;
}
