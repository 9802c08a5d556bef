// The star: whether the template is a favourite (asked each time the drawer opens), and its toggle.
import { useEffect, useState } from "react";
import { addFavorite, listFavorites, removeFavorite } from "../service/endpoints";
import { drawerToast } from "./drawerToast";
import type { GeneratorParams } from "./framework";

// Why a favourite call failed, for its toast: the service's own text, else what went wrong.
function replyFailure(reply: { code: number; msg?: string } | undefined): string {
  if (!reply) return "连不上服务，请检查网络或后端服务";
  return reply.msg || `服务返回错误（code ${reply.code}）`;
}

export function useFavorite(open: boolean, code: string | undefined) {
  const [favorite, setFavorite] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    if (!open || !code) return;
    let current = true;
    setFavorite(false);
    void listFavorites().then((reply) => {
      if (!current || !reply || reply.code !== 0 || !reply.data) return;
      const list = reply.data.list ?? [];
      setFavorite(list.some((e) => e.template_code === code));
    });
    return () => {
      current = false;
    };
  }, [open, code]);

  // A favourite keeps the params it was starred with.
  const toggle = async (templateCode: string, params: GeneratorParams) => {
    if (busy) return;
    setBusy(true);
    console.info(`[drawer] favorite_toggle code=${templateCode} current=${favorite}`);
    try {
      if (favorite) {
        const reply = await removeFavorite(templateCode);
        if (reply?.code === 0) {
          setFavorite(false);
          drawerToast("已取消收藏");
        } else {
          drawerToast(`取消收藏失败：${replyFailure(reply)}`, "error");
        }
      } else {
        const reply = await addFavorite({ template_code: templateCode, params: JSON.stringify(params) });
        if (reply?.code === 0) {
          setFavorite(true);
          drawerToast("已收藏 ⭐");
        } else {
          drawerToast(`收藏失败：${replyFailure(reply)}`, "error");
        }
      }
    } catch (err) {
      console.warn("[drawer] favorite_toggle_failed", err);
      drawerToast("收藏操作失败", "error");
    } finally {
      setBusy(false);
    }
  };
  return { favorite, busy, toggle };
}
