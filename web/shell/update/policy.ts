// When to offer an update, which versions a user may decline, and how a download reports.
import { readKey, removeKey, writeKey } from "../../service/storage";
import { checkUpdate, downloadAndInstall, relaunchApp, type ShellUpdate } from "./updaterBridge";

export const skippedVersionKey = "mirelo.updater.skipped_version";
export const snoozedUntilKey = "mirelo.updater.snoozed_until";
export const lastCheckAtKey = "mirelo.updater.last_check_at";
export const lastErrorKey = "mirelo.updater.last_error";
export const lastErrorAtKey = "mirelo.updater.last_error_at";

export const snoozeHours = 24;

export type Update = ShellUpdate;

export type UpdateCheckResult =
  | { kind: "no-update" }
  | { kind: "skipped"; version: string }
  | { kind: "snoozed"; version: string; until: number }
  | { kind: "available"; update: Update; forceUpdate: boolean }
  | { kind: "error"; message: string };

export function readTime(key: string): number {
  const n = Number(readKey(key));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function errorMessage(err: unknown): string {
  if (err instanceof Error) return err.message;
  return typeof err === "string" ? err : String(err);
}

/** Release notes whose trimmed text begins with "[force]", exactly so written. */
export function isForced(body: string | undefined): boolean {
  return (body ?? "").trim().startsWith("[force]");
}

/** The notes as the dialog shows them: a leading "[force]" of any case and the space after it go. */
export function cleanNotes(body: string | undefined): string {
  return (body ?? "").replace(/^\[force\]\s*/i, "").trim();
}

type Version = { core: number[]; pre: string };

function parseVersion(text: string): Version | null {
  const m = /^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$/.exec(text.trim());
  return m ? { core: [Number(m[1]), Number(m[2]), Number(m[3])], pre: m[4] ?? "" } : null;
}

function newer(a: Version, b: Version): boolean {
  for (let i = 0; i < 3; i++) if (a.core[i] !== b.core[i]) return a.core[i] > b.core[i];
  if (a.pre === b.pre) return false;
  if (!a.pre) return true; // a release is newer than its pre-releases
  if (!b.pre) return false;
  return a.pre > b.pre;
}

// The shell's answer is outside input: anything but nothing or a well-formed, newer release fails the check.
export function readShellUpdate(answer: unknown): Update | null {
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== "object" || Array.isArray(answer)) throw new Error("更新服务返回了无法识别的内容");
  const a = answer as Record<string, unknown>;
  const version = typeof a.version === "string" ? a.version : "";
  const current = typeof a.currentVersion === "string" ? a.currentVersion : "";
  const v = parseVersion(version);
  const c = parseVersion(current);
  if (!v) throw new Error(`更新服务返回的版本号无效：${version || "（空）"}`);
  if (!c) throw new Error(`当前版本号无效：${current || "（空）"}`);
  if (!newer(v, c)) throw new Error(`更新服务给出的版本 v${version} 不比当前版本 v${current} 新`);
  if (typeof a.rid !== "number") throw new Error("更新服务返回了无法识别的内容");
  return {
    rid: a.rid,
    version,
    currentVersion: current,
    date: typeof a.date === "string" ? a.date : undefined,
    body: typeof a.body === "string" ? a.body : "",
  };
}

let running: Promise<UpdateCheckResult> | null = null;

async function runCheck(manual: boolean): Promise<UpdateCheckResult> {
  console.info(`[updater] check_start manual=${manual}`);
  try {
    const answer = await checkUpdate();
    removeKey(lastErrorKey);
    removeKey(lastErrorAtKey);
    const update = readShellUpdate(answer);
    if (!update) {
      console.info("[updater] check_done no_update");
      return { kind: "no-update" };
    }
    console.info(
      `[updater] check_done available current=${update.currentVersion} latest=${update.version} date=${update.date ?? ""}`,
    );
    const forceUpdate = isForced(update.body);
    if (!manual && !forceUpdate) {
      if (readKey(skippedVersionKey) === update.version) {
        console.info(`[updater] check_done skipped version=${update.version}`);
        return { kind: "skipped", version: update.version };
      }
      const until = readTime(snoozedUntilKey);
      if (until > Date.now()) {
        console.info(`[updater] check_done snoozed version=${update.version} until=${until}`);
        return { kind: "snoozed", version: update.version, until };
      }
    }
    return { kind: "available", update, forceUpdate };
  } catch (err) {
    const message = errorMessage(err);
    console.error(`[updater] check_failed err=${message}`);
    writeKey(lastErrorKey, message);
    writeKey(lastErrorAtKey, String(Date.now()));
    return { kind: "error", message };
  }
}

/** One check at a time: a call while one runs gets that check's result. Never rejects. */
export function checkForUpdate({ manual }: { manual: boolean }): Promise<UpdateCheckResult> {
  if (running) return running;
  const check = runCheck(manual).finally(() => {
    writeKey(lastCheckAtKey, String(Date.now()));
    running = null;
  });
  running = check;
  return check;
}

export type ProgressReport = (percent: number, downloaded: number, total: number) => void;

/** Downloads, lets the shell verify and install, then relaunches; rejects when any of it fails. */
export async function installUpdate(update: Update, onProgress: ProgressReport): Promise<void> {
  console.info(`[updater] install_start version=${update.version}`);
  let downloaded = 0;
  let total = 0;
  await downloadAndInstall(update.rid, (e) => {
    if (e.event === "Started") {
      const n = Number(e.data?.contentLength);
      total = Number.isFinite(n) && n > 0 ? n : 0;
      console.info(`[updater] download_started total_bytes=${total}`);
      onProgress(0, 0, total);
    } else if (e.event === "Progress") {
      const n = Number(e.data?.chunkLength);
      downloaded += Number.isFinite(n) && n > 0 ? n : 0;
      if (total > 0) onProgress(Math.min(100, Math.round((downloaded / total) * 100)), downloaded, total);
    } else if (e.event === "Finished") {
      console.info(`[updater] download_finished bytes=${downloaded}`);
      onProgress(100, downloaded, total);
    }
  });
  console.info("[updater] install_done relaunching");
  removeKey(skippedVersionKey);
  removeKey(snoozedUntilKey);
  await relaunchApp();
}

export function skipVersion(version: string): void {
  writeKey(skippedVersionKey, version);
  removeKey(snoozedUntilKey);
  console.info(`[updater] version_skipped version=${version}`);
}

export function snoozeReminder(): void {
  const until = Date.now() + snoozeHours * 60 * 60 * 1000;
  writeKey(snoozedUntilKey, String(until));
  console.info(`[updater] reminder_snoozed until=${until}`);
}

export function relativeTime(time: number, now: number = Date.now()): string {
  if (!time) return "从未检查";
  const diff = now - time;
  if (diff < 60_000) return "刚刚";
  const minutes = Math.floor(diff / 60_000);
  if (minutes < 60) return `${minutes} 分钟前`;
  const hours = Math.floor(diff / 3_600_000);
  if (hours < 24) return `${hours} 小时前`;
  return `${Math.floor(diff / 86_400_000)} 天前`;
}

export function formatBytes(n: number): string {
  if (n < 1024) return `${n} B`;
  if (n < 1048576) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}
