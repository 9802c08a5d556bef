import { ChevronLeft, LogOut, Mail, Pencil, UserPlus } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import { useChildStore } from "../../service/children";
import { clearSession, logout, useSessionStore } from "../../service/session";
import { ChildDialog } from "../ChildDialog";
import { childSummary } from "../lists/listHelpers";

export function ProfilePage() {
  const navigate = useNavigate();
  const loaded = useChildStore((s) => s.loaded);
  const child = useChildStore((s) => s.current);
  const failed = useChildStore((s) => s.failed);
  const [retrying, setRetrying] = useState(false);
  const email = useSessionStore((s) => s.email);
  const [dialog, setDialog] = useState<"edit" | "create" | null>(null);

  const signOut = () => {
    logout();
    clearSession();
    navigate("/login", { replace: true });
  };

  return (
    <div className="mx-auto flex max-w-[672px] flex-col gap-6 px-6 pt-6 pb-10">
      <div>
        <button type="button" onClick={() => navigate(-1)} className="flex items-center text-xs text-muted hover:text-ink">
          <ChevronLeft size={14} /> 返回
        </button>
        <h1 className="mt-2 text-xl font-bold text-ink">个人中心</h1>
      </div>

      <section>
        <div className="mb-2 flex items-center justify-between">
          <h2 className="text-sm font-semibold text-ink">我的孩子</h2>
          <span className="text-xs text-muted">单孩子档案</span>
        </div>
        {!loaded ? (
          <div className="text-sm text-muted">加载中…</div>
        ) : !child && failed ? (
          <div role="alert" className="flex items-center justify-between gap-3 rounded-2xl border border-red-200 bg-red-50 p-4 text-sm text-red-700">
            <span>{failed === "unreachable" ? "无法连接服务，" : ""}孩子档案暂时无法加载</span>
            <button
              type="button"
              disabled={retrying}
              onClick={() => {
                setRetrying(true);
                void useChildStore
                  .getState()
                  .refresh()
                  .finally(() => setRetrying(false));
              }}
              className="shrink-0 font-medium text-primary hover:underline disabled:opacity-60"
            >
              {retrying ? "处理中…" : "重试"}
            </button>
          </div>
        ) : child ? (
          <div className="flex items-center gap-4 rounded-2xl border border-line bg-white p-4 shadow-card" data-testid="profile-child">
            <span className="flex h-14 w-14 items-center justify-center rounded-xl bg-amber-50 text-3xl">
              {child.avatar_emoji || "🐰"}
            </span>
            <div className="min-w-0 flex-1">
              <div className="truncate text-base font-semibold text-ink">{child.name}</div>
              <div className="text-xs text-muted">{childSummary(child)}</div>
            </div>
            <button
              type="button"
              title="编辑档案"
              aria-label="编辑档案"
              onClick={() => setDialog("edit")}
              className="rounded-lg p-2 text-muted hover:bg-line2"
            >
              <Pencil size={16} />
            </button>
          </div>
        ) : (
          <button
            type="button"
            onClick={() => setDialog("create")}
            className="flex w-full items-center gap-4 rounded-2xl border-2 border-dashed border-line bg-white/60 p-4 text-left hover:border-primary/50"
          >
            <span className="flex h-12 w-12 items-center justify-center rounded-xl bg-blue-50 text-primary">
              <UserPlus size={22} />
            </span>
            <span>
              <span className="block text-sm font-semibold text-ink">添加孩子档案</span>
              <span className="block text-xs text-muted">建档后材料会印上孩子姓名 · 让打印更有专属感</span>
            </span>
          </button>
        )}
      </section>

      <section>
        <h2 className="mb-2 text-sm font-semibold text-ink">账号</h2>
        <div className="flex items-center gap-3 rounded-2xl border border-line bg-white px-4 py-3 text-sm">
          <Mail size={16} className="text-muted" />
          <span className="text-muted">登录邮箱</span>
          <span className="ml-auto text-ink" data-testid="profile-email">
            {email || "—"}
          </span>
        </div>
      </section>

      <button
        type="button"
        onClick={signOut}
        className="flex w-full items-center justify-center gap-2 rounded-xl border border-red-200 bg-white py-2.5 text-sm font-medium text-red-500 hover:bg-red-50"
      >
        <LogOut size={16} /> 退出登录
      </button>

      <ChildDialog open={dialog !== null} child={dialog === "edit" ? child : null} onClose={() => setDialog(null)} />
    </div>
  );
}
