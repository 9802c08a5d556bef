import { Trash2, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { avatarEmojis, birthdayDate, cutChildName, defaultAvatar, genderOptions, parentFacingMessage, useChildStore } from "../service/children";
import { createChild, deleteChild, updateChild } from "../service/endpoints";
import type { ChildProfile } from "../service/records";
import { unprintableCharacters, unprintableMessage } from "./nameCheck";
import { Button, cn, Input, useDialogFocus } from "./ui";

export function childSaveError(reply: { code: number; msg?: string } | undefined, fallback: string): string {
  if (!reply) return `${fallback}：连不上服务，请检查网络后重试`;
  return parentFacingMessage(reply.msg) ?? fallback;
}

export interface ChildDialogProps {
  open: boolean;
  child?: ChildProfile | null;
  onClose: () => void;
}

export function ChildDialog({ open, child, onClose }: ChildDialogProps) {
  const editing = !!child;
  const [name, setName] = useState("");
  const [gender, setGender] = useState(0);
  const [birthday, setBirthday] = useState("");
  const [avatar, setAvatar] = useState<string>(defaultAvatar);
  const [error, setError] = useState("");
  const [confirming, setConfirming] = useState(false);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const busy = saving || deleting;
  const childId = child?.id;
  // The name a parent already heard about: saving it again goes ahead.
  const [warnedName, setWarnedName] = useState<string | null>(null);
  const dialog = useRef<HTMLDivElement | null>(null);
  const busyRef = useRef(false);
  busyRef.current = busy;
  useDialogFocus(dialog, open, () => {
    if (!busyRef.current) onClose();
  });

  useEffect(() => {
    if (!open) return;
    setName(child ? String(child.name ?? "") : "");
    setGender(child ? Number(child.gender) || 0 : 0);
    setBirthday(child ? birthdayDate(child.birthday) : "");
    setAvatar(child?.avatar_emoji || defaultAvatar);
    setError("");
    setWarnedName(null);
    setConfirming(false);
    // refilled on opening and when another child is edited, not on every store update
  }, [open, childId]);

  if (!open) return null;

  const close = () => {
    if (!busy) onClose();
  };

  const save = async () => {
    const trimmed = name.trim();
    if (!trimmed) {
      setError("请填写孩子姓名");
      return;
    }
    setSaving(true);
    setError("");
    try {
      const { chars, whole } = await unprintableCharacters(trimmed);
      if (chars.length > 0 && (whole || warnedName !== trimmed)) {
        setWarnedName(whole ? null : trimmed);
        setError(unprintableMessage(chars, whole));
        return;
      }
      const fields = { name: trimmed, gender, birthday: birthday || undefined, avatar_emoji: avatar };
      let reply;
      if (child) {
        console.info(`[child-dialog] update id=${child.id} name=${trimmed}`);
        reply = await updateChild({ id: child.id, ...fields });
      } else {
        console.info(`[child-dialog] create name=${trimmed}`);
        reply = await createChild({ ...fields, is_default: true, preferences: "{}" });
      }
      if (!reply || reply.code !== 0 || !reply.data || typeof reply.data !== "object") {
        setError(childSaveError(reply, child ? "保存失败" : "创建失败"));
        return;
      }
      useChildStore.getState().upsert(reply.data);
      onClose();
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!child) return;
    setDeleting(true);
    setError("");
    try {
      console.info(`[child-dialog] delete id=${child.id}`);
      const reply = await deleteChild(child.id);
      if (!reply || reply.code !== 0) {
        setError(childSaveError(reply, "删除失败"));
        return;
      }
      useChildStore.getState().remove(child.id);
      onClose();
    } finally {
      setDeleting(false);
    }
  };

  const title = editing ? "编辑孩子档案" : "添加孩子档案";
  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center">
      <div className="absolute inset-0 animate-fade-in bg-black/30" onClick={close} data-testid="child-dialog-backdrop" />
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
        className="relative w-[400px] animate-fade-in rounded-2xl bg-white shadow-card-hover outline-none"
      >
        <header className="flex items-center justify-between border-b border-line px-5 py-3.5">
          <h2 className="text-base font-semibold text-ink">{title}</h2>
          <button
            type="button"
            aria-label="关闭"
            disabled={busy}
            onClick={close}
            className="rounded p-1 text-muted hover:bg-line2 disabled:opacity-50"
          >
            <X size={16} />
          </button>
        </header>
        <div className="flex flex-col gap-4 px-5 py-4">
          <div>
            <div className="mb-2 text-sm font-medium text-ink">头像</div>
            <div className="grid grid-cols-6 gap-2">
              {avatarEmojis.map((e) => (
                <button
                  key={e}
                  type="button"
                  aria-label={`头像 ${e}`}
                  aria-pressed={avatar === e}
                  disabled={busy}
                  onClick={() => setAvatar(e)}
                  className={cn(
                    "flex h-10 w-10 items-center justify-center rounded-lg border text-xl",
                    avatar === e ? "border-primary bg-blue-50" : "border-line hover:bg-line2",
                  )}
                >
                  {e}
                </button>
              ))}
            </div>
          </div>
          <label className="block">
            <div className="mb-2 text-sm font-medium text-ink">
              姓名 <span className="text-red-500">*</span>
            </div>
            <Input
              name="child-name"
              placeholder="豆豆"
              value={name}
              disabled={busy}
              data-autofocus
              onChange={(e) => setName(cutChildName(e.target.value))}
            />
          </label>
          <div>
            <div className="mb-2 text-sm font-medium text-ink">性别</div>
            <div className="grid grid-cols-3 gap-2">
              {genderOptions.map((g) => (
                <button
                  key={g.value}
                  type="button"
                  aria-pressed={gender === g.value}
                  disabled={busy}
                  onClick={() => setGender(g.value)}
                  className={cn(
                    "h-9 rounded-lg border text-sm",
                    gender === g.value
                      ? "border-primary bg-blue-50 font-semibold text-primary"
                      : "border-line text-ink hover:bg-line2",
                  )}
                >
                  {g.label}
                </button>
              ))}
            </div>
          </div>
          <label className="block">
            <div className="mb-2 text-sm font-medium text-ink">
              生日 <span className="text-xs font-normal text-muted">（可选）</span>
            </div>
            <Input
              name="child-birthday"
              type="date"
              value={birthday}
              disabled={busy}
              onChange={(e) => setBirthday(e.target.value)}
            />
          </label>
          {error && (
            <p role="alert" className="text-xs text-red-500">
              {error}
            </p>
          )}
          {editing && (
            <div className="border-t border-line pt-3">
              {confirming ? (
                <div className="flex items-center justify-between rounded-lg bg-red-50 px-3 py-2.5">
                  <span className="text-xs text-red-600">确认删除？此操作不可恢复</span>
                  <div className="flex gap-2">
                    <Button size="sm" variant="outline" disabled={busy} onClick={() => setConfirming(false)}>
                      取消
                    </Button>
                    <Button
                      size="sm"
                      className="bg-red-600 hover:bg-red-700 disabled:bg-red-600/50"
                      disabled={busy}
                      onClick={() => void remove()}
                    >
                      {deleting ? "删除中…" : "确认删除"}
                    </Button>
                  </div>
                </div>
              ) : (
                <button
                  type="button"
                  disabled={busy}
                  onClick={() => setConfirming(true)}
                  className="inline-flex items-center gap-1 text-xs text-red-500 hover:text-red-600"
                >
                  <Trash2 size={14} /> 删除此档案
                </button>
              )}
            </div>
          )}
        </div>
        <footer className="flex justify-end gap-2 border-t border-line px-5 py-3">
          <Button variant="outline" disabled={busy} onClick={close}>
            取消
          </Button>
          <Button loading={saving} disabled={busy} onClick={() => void save()}>
            {editing ? "保存" : "添加"}
          </Button>
        </footer>
      </div>
    </div>
  );
}
