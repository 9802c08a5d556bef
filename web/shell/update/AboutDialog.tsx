import { Loader2, RefreshCw, TriangleAlert, X } from "lucide-react";
import { useEffect, useState } from "react";
import { getVersion } from "../../bridge/app";
import { readKey } from "../../service/storage";
import { BrandLogo, Button } from "../ui";
import { lastCheckAtKey, lastErrorAtKey, lastErrorKey, readTime, relativeTime } from "./policy";

export interface AboutDialogProps {
  open: boolean;
  onOpenChange?: (open: boolean) => void;
  /** The layout's way of closing it; same as onOpenChange(false). */
  onClose?: () => void;
}

export function AboutDialog({ open, onOpenChange, onClose }: AboutDialogProps) {
  const [version, setVersion] = useState<string | null>(null);
  const [lastCheck, setLastCheck] = useState(0);
  const [lastError, setLastError] = useState<{ message: string; at: number } | null>(null);
  const [checking, setChecking] = useState(false);

  const close = () => {
    onOpenChange?.(false);
    onClose?.();
  };

  useEffect(() => {
    if (!open) return;
    let alive = true;
    setVersion(null);
    setLastCheck(readTime(lastCheckAtKey));
    const message = readKey(lastErrorKey);
    setLastError(message ? { message, at: readTime(lastErrorAtKey) } : null);
    getVersion()
      .then((v) => {
        if (alive) setVersion(typeof v === "string" && v ? v : null);
      })
      .catch((err) => {
        console.warn("[about] get_version_failed", err);
      });
    return () => {
      alive = false;
    };
  }, [open]);

  if (!open) return null;

  const check = async () => {
    const handler = window.__mireloCheckUpdate;
    if (!handler) {
      console.warn("[about] check_handler_not_ready");
    } else {
      setChecking(true);
      try {
        await handler();
      } finally {
        setChecking(false);
      }
    }
    close();
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center" data-testid="about-dialog">
      <div className="absolute inset-0 bg-black/30" onClick={close} />
      <div role="dialog" aria-label="关于禾页" className="relative w-[380px] max-w-[95vw] rounded-2xl bg-white p-5 shadow-xl">
        <div className="flex items-center justify-between">
          <h2 className="text-base font-semibold text-ink">关于禾页</h2>
          <button type="button" aria-label="关闭" onClick={close} className="rounded p-1 text-muted hover:bg-line2">
            <X size={16} />
          </button>
        </div>
        <div className="mt-4 flex flex-col items-center gap-1">
          <BrandLogo size={48} />
          <div className="text-lg font-semibold text-ink">禾页</div>
          <div className="text-xs text-muted">ze，vaz</div>
        </div>
        <dl className="mt-4 divide-y divide-line rounded-lg border border-line text-sm">
          <div className="flex justify-between px-3 py-2">
            <dt className="text-muted">当前版本</dt>
            <dd className="text-ink" data-testid="about-version">
              {version ? `v${version}` : "—"}
            </dd>
          </div>
          <div className="flex justify-between px-3 py-2">
            <dt className="text-muted">上次检查更新</dt>
            <dd className="text-ink">{relativeTime(lastCheck)}</dd>
          </div>
        </dl>
        {lastError && (
          <div className="mt-3 rounded-lg border border-amber-200 bg-amber-50 p-3 text-xs text-amber-800" data-testid="about-last-error">
            <div className="flex items-center gap-1.5 font-medium">
              <TriangleAlert size={14} /> 上次检查失败 · {relativeTime(lastError.at)}
            </div>
            <div className="mt-1 whitespace-pre-wrap break-all font-mono">{lastError.message}</div>
          </div>
        )}
        <Button className="mt-4 w-full" disabled={checking} onClick={() => void check()}>
          {checking ? (
            <>
              <Loader2 size={14} className="animate-spin" /> 检查中...
            </>
          ) : (
            <>
              <RefreshCw size={14} /> 检查更新
            </>
          )}
        </Button>
      </div>
    </div>
  );
}
