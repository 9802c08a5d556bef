// The page starts its document worker through this module only, so the worker's own bundle never
// holds a worker of its own. The worker fetches and parses the 15.7 MB font and starts the picture
// workers, which costs memory a page where no sheet is made never gets back; so it starts when a
// first document is likely rather than at load: when the pointer reaches a template card, when the
// user presses anything (a drawer may follow), or once the page has stood idle a while after load.
// A document asked for before any of these starts it at once.
import { setSheetWorkerFactory, startSheetWorker } from "../framework/sheetBuild";

setSheetWorkerFactory(() => new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module" }));

/** How long after load the page waits, idle, before it starts the worker anyway. */
export const idleStartMs = 8000;

if (typeof window !== "undefined") {
  let started = false;
  const start = () => {
    if (started) return;
    started = true;
    document.removeEventListener("pointerover", nearCard);
    document.removeEventListener("focusin", nearCard);
    document.removeEventListener("pointerdown", start, true);
    document.removeEventListener("keydown", start, true);
    startSheetWorker();
  };
  const nearCard = (e: Event) => {
    const target = e.target as Element | null;
    if (target?.closest?.('[data-testid="template-card"]')) start();
  };
  document.addEventListener("pointerover", nearCard, { passive: true });
  document.addEventListener("focusin", nearCard);
  document.addEventListener("pointerdown", start, { capture: true, passive: true });
  document.addEventListener("keydown", start, { capture: true });
  const idle = (run: () => void) =>
    typeof window.requestIdleCallback === "function" ? window.requestIdleCallback(run, { timeout: 2000 }) : setTimeout(run, 0);
  const later = () => setTimeout(() => idle(start), idleStartMs);
  if (document.readyState === "complete") later();
  else window.addEventListener("load", later, { once: true });
}
