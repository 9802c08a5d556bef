import { CircleAlert, Loader2, Sparkles, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { Button } from "../ui";
import {
  checkForUpdate,
  cleanNotes,
  errorMessage,
  formatBytes,
  installUpdate,
  lastCheckAtKey,
  readTime,
  skipVersion,
  snoozeReminder,
  type Update,
  type UpdateCheckResult,
} from "./policy";
import { intervalMs, isThrottled, startDelayMs, type CheckSource } from "./schedule";
import { exitApp } from "./updaterBridge";

export type UpdatePhase =
  | { phase: "hidden" }
  | { phase: "info"; title: string; message: string }
  | { phase: "available"; update: Update; force: boolean }
  | { phase: "downloading"; update: Update; force: boolean; percent: number; downloaded: number; total: number }
  | { phase: "downloadError"; update: Update; force: boolean; message: string };

declare global {
  interface Window {
    __mireloCheckUpdate?: () => Promise<UpdateCheckResult | undefined>;
  }
}

const hidden: UpdatePhase = { phase: "hidden" };

export function UpdateDialog({ autoCheckDelay = startDelayMs }: { autoCheckDelay?: number }) {
  const [state, setState] = useState<UpdatePhase>(hidden);
  const phaseRef = useRef<UpdatePhase>(hidden);
  const mounted = useRef(false);

  const set = useCallback((next: UpdatePhase | ((prev: UpdatePhase) => UpdatePhase)) => {
    const value = typeof next === "function" ? next(phaseRef.current) : next;
    phaseRef.current = value;
    setState(value);
  }, []);

  const apply = useCallback(
    (result: UpdateCheckResult, manual: boolean) => {
      if (!mounted.current) return;
      switch (result.kind) {
        case "available": {
          const p = phaseRef.current.phase;
          if (!manual && (p === "downloading" || p === "downloadError")) return;
          set({ phase: "available", update: result.update, force: result.forceUpdate });
          return;
        }
        case "error":
          if (manual) set({ phase: "info", title: "检查更新失败", message: result.message });
          else console.warn(`[update-dialog] silent_error msg=${result.message}`);
          return;
        case "no-update":
          if (manual) set({ phase: "info", title: "已是最新版本", message: "你正在使用最新版本，无需更新。" });
          return;
        default:
          return;
      }
    },
    [set],
  );

  const request = useCallback(
    async (source: CheckSource, manual: boolean): Promise<UpdateCheckResult | undefined> => {
      if (!mounted.current) return undefined;
      const p = phaseRef.current.phase;
      if (!manual && p !== "hidden" && p !== "info") {
        console.info(`[update-dialog] check_skipped source=${source} reason=dialog_open`);
        return undefined;
      }
      if (isThrottled(source, manual, readTime(lastCheckAtKey), Date.now())) {
        console.info(`[update-dialog] check_throttled source=${source}`);
        return undefined;
      }
      console.info(`[update-dialog] check_run source=${source} manual=${manual}`);
      const result = await checkForUpdate({ manual });
      apply(result, manual);
      return result;
    },
    [apply],
  );

  useEffect(() => {
    mounted.current = true;
    const startTimer = setTimeout(() => void request("startup", false), autoCheckDelay);
    const every = setInterval(() => void request("interval", false), intervalMs);
    const onVisibility = () => {
      if (document.visibilityState === "visible") void request("visibility", false);
    };
    const onOnline = () => void request("online", false);
    document.addEventListener("visibilitychange", onVisibility);
    window.addEventListener("online", onOnline);
    const manualCheck = () => request("manual", true);
    window.__mireloCheckUpdate = manualCheck;
    return () => {
      mounted.current = false;
      clearTimeout(startTimer);
      clearInterval(every);
      document.removeEventListener("visibilitychange", onVisibility);
      window.removeEventListener("online", onOnline);
      if (window.__mireloCheckUpdate === manualCheck) delete window.__mireloCheckUpdate;
    };
  }, [autoCheckDelay, request]);

  const startInstall = async () => {
    const s = phaseRef.current;
    if (s.phase !== "available" && s.phase !== "downloadError") return;
    const { update, force } = s;
    set({ phase: "downloading", update, force, percent: 0, downloaded: 0, total: 0 });
    try {
      await installUpdate(update, (percent, downloaded, total) => {
        if (mounted.current) set({ phase: "downloading", update, force, percent, downloaded, total });
      });
    } catch (err) {
      const message = errorMessage(err) || "更新失败，请稍后重试";
      if (mounted.current) set({ phase: "downloadError", update, force, message });
    }
  };

  const later = () => {
    snoozeReminder();
    set(hidden);
  };
  const skip = () => {
    const s = phaseRef.current;
    if (s.phase === "available" || s.phase === "downloadError" || s.phase === "downloading") skipVersion(s.update.version);
    set(hidden);
  };
  const dismiss = () => set(hidden);
  const quit = () => void exitApp(0);

  if (state.phase === "hidden") return null;

  const locked = state.phase === "downloading" || ("force" in state && state.force);
  const onBackdrop = () => {
    if (locked) return;
    if (state.phase === "info") dismiss();
    else later();
  };
  const onCloseButton = state.phase === "info" ? dismiss : later;

  const alert = state.phase === "info" || state.phase === "downloadError";
  const title =
    state.phase === "info"
      ? state.title
      : state.phase === "downloadError"
        ? "下载失败"
        : state.phase === "downloading"
          ? "正在下载新版本"
          : state.force
            ? `需要更新到 v${state.update.version}`
            : `禾页 v${state.update.version} 已就绪`;

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center" data-testid="update-dialog" data-phase={state.phase}>
      <div className="absolute inset-0 bg-black/30" data-testid="update-backdrop" onClick={onBackdrop} />
      <div role="dialog" aria-label={title} className="relative w-[420px] max-w-[95vw] rounded-2xl bg-white p-5 shadow-xl">
        <div className="flex items-center gap-2">
          {alert ? (
            <CircleAlert size={20} className="shrink-0 text-amber-500" />
          ) : (
            <Sparkles size={20} className="shrink-0 text-primary" />
          )}
          <h2 className="flex-1 text-base font-semibold text-ink">{title}</h2>
          {!locked && (
            <button type="button" aria-label="关闭" onClick={onCloseButton} className="rounded p-1 text-muted hover:bg-line2">
              <X size={16} />
            </button>
          )}
        </div>
        <div className="mt-3 text-sm text-ink">
          {state.phase === "info" && <p className="whitespace-pre-wrap break-words">{state.message}</p>}
          {state.phase === "downloadError" && (
            <>
              <p className="whitespace-pre-wrap break-words" data-testid="update-error">
                {state.message}
              </p>
              <p className="mt-1 text-muted">请检查网络连接后点"重试"。</p>
            </>
          )}
          {state.phase === "available" && (
            <>
              <p className="text-muted">
                {state.force
                  ? "为保证功能正常，必须更新到此版本后才能继续使用。"
                  : "下载完成后会自动重启应用，未保存的练习参数会丢失。"}
              </p>
              {cleanNotes(state.update.body) && (
                <div
                  data-testid="update-notes"
                  className="mt-3 max-h-[160px] overflow-y-auto whitespace-pre-wrap rounded-lg bg-line2 p-3 text-xs text-ink"
                >
                  {cleanNotes(state.update.body)}
                </div>
              )}
            </>
          )}
          {state.phase === "downloading" && (
            <>
              <p data-testid="update-progress-text">
                {`正在下载 v${state.update.version} `}
                {state.total > 0 && `（${formatBytes(state.downloaded)} / ${formatBytes(state.total)}）`}
              </p>
              <div className="mt-3 h-2 overflow-hidden rounded-full bg-line2">
                <div
                  data-testid="update-progress-bar"
                  className="h-full rounded-full bg-primary transition-[width] duration-150 ease-out"
                  style={{ width: `${state.percent}%` }}
                />
              </div>
              <p className="mt-2 text-xs text-muted">下载完成会自动校验签名并重启，不要关闭应用。</p>
            </>
          )}
        </div>
        <div className="mt-5 flex items-center justify-end gap-2">
          {state.phase === "info" && <Button onClick={dismiss}>好的</Button>}
          {state.phase === "downloadError" && (
            <>
              {state.force ? (
                <Button variant="outline" onClick={quit}>
                  退出应用
                </Button>
              ) : (
                <Button variant="outline" onClick={dismiss}>
                  稍后再试
                </Button>
              )}
              <Button onClick={() => void startInstall()}>重试</Button>
            </>
          )}
          {state.phase === "available" &&
            (state.force ? (
              <>
                <Button variant="outline" onClick={quit}>
                  退出应用
                </Button>
                <Button onClick={() => void startInstall()}>更新并重启</Button>
              </>
            ) : (
              <>
                <Button variant="ghost" onClick={skip}>
                  跳过此版本
                </Button>
                <Button variant="outline" onClick={later}>
                  稍后提醒
                </Button>
                <Button onClick={() => void startInstall()}>更新并重启</Button>
              </>
            ))}
          {state.phase === "downloading" && (
            <span className="flex items-center gap-2 text-sm text-muted" data-testid="update-percent">
              <Loader2 size={16} className="animate-spin" />
              {state.percent}%
            </span>
          )}
        </div>
      </div>
    </div>
  );
}
