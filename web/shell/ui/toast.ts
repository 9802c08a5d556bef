export type ToastKind = "info" | "error" | "warn";

const fills: Record<ToastKind, string> = { info: "bg-ink", error: "bg-[#DC2626]", warn: "bg-[#F59E0B]" };

function stack(): HTMLElement | undefined {
  if (typeof document === "undefined") return undefined;
  let el = document.getElementById("mirelo-toasts");
  if (!el) {
    el = document.createElement("div");
    el.id = "mirelo-toasts";
    el.className =
      "pointer-events-none fixed bottom-6 left-1/2 z-[2147483647] flex -translate-x-1/2 flex-col items-center gap-2";
    document.body.appendChild(el);
  }
  return el;
}

function show(text: string, fill: string, ms: number): void {
  const host = stack();
  if (!host) return;
  const box = document.createElement("div");
  box.setAttribute("role", "status");
  box.className = `max-w-[80vw] rounded-lg px-4 py-2 text-sm text-white shadow-card animate-fade-in ${fill}`;
  box.textContent = text;
  host.appendChild(box);
  setTimeout(() => box.remove(), ms);
}

export function showToast(text: string, kind: ToastKind = "info"): void {
  show(text, fills[kind] ?? fills.info, 2400);
}

export function showWipToast(): void {
  show("该功能开发中，敬请期待 ✨", fills.info, 1800);
}
