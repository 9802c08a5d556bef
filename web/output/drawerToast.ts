// The drawer's own message: bottom centre, above everything, gone after 2400 ms.
export type DrawerToastKind = "info" | "error";

export function drawerToast(text: string, kind: DrawerToastKind = "info"): void {
  if (typeof document === "undefined") return;
  const el = document.createElement("div");
  el.setAttribute("role", kind === "error" ? "alert" : "status");
  el.dataset.drawerToast = kind;
  el.textContent = text;
  Object.assign(el.style, {
    position: "fixed",
    left: "50%",
    bottom: "24px",
    transform: "translateX(-50%)",
    padding: "8px 16px",
    fontSize: "14px",
    color: "#fff",
    background: kind === "error" ? "#DC2626" : "#1F2937",
    borderRadius: "6px",
    boxShadow: "0 10px 25px rgba(0, 0, 0, 0.18)",
    zIndex: "2147483647",
    pointerEvents: "none",
    whiteSpace: "nowrap",
    opacity: "0",
    transition: "opacity 200ms ease-out",
  });
  document.body.appendChild(el);
  const show = () => {
    el.style.opacity = "1";
  };
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(show);
  else show();
  setTimeout(() => el.remove(), 2400);
}
