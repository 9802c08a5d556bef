// The page starts its document worker through this module only, so the worker's own bundle never
// holds a worker of its own. The worker fetches and parses the 15.7 MB font and starts the picture
// workers, which costs memory a page where no sheet is made never gets back; so it starts when a
// first document is likely rather than at load: when the pointer reaches a template card, when the
// user presses anything (a drawer may follow), or once the page has stood idle a while after load.
// A document asked for before any of these starts it at once.
// The page asks that worker for the font (and which characters it has) instead of fetching and
// parsing a copy of its own, and tells it when the pointer comes to a card again, so picture
// workers ended while idle are loaded again by the time a document is asked for.
import { fetchFontHere, fontLinkOver, setCjkCodePointSource, setCjkFontFetcher, type FontLink } from "../framework/fontFetch";
import { setSheetWorkerFactory, startSheetWorker } from "../framework/sheetBuild";
import type { PageLink, PageWord } from "./sheetWorker";

let link: { port: MessagePort; font: FontLink } | null = null;

setSheetWorkerFactory(() => {
  const worker = new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module" });
  const channel = new MessageChannel();
  const font = fontLinkOver(channel.port1);
  // a worker that cannot load or run answers nothing: the font is then fetched here
  worker.addEventListener("error", () => {
    font.fail();
    link = null;
  });
  worker.postMessage({ link: channel.port2 } satisfies PageLink, [channel.port2]);
  link = { port: channel.port1, font };
  return worker;
});

// The font goes through the worker, started for it if it has not been yet (it soon would be).
setCjkFontFetcher((path) => {
  startSheetWorker();
  return link ? link.font.fetcher(path) : fetchFontHere(path);
});
setCjkCodePointSource(async () => {
  startSheetWorker();
  return link ? link.font.codePoints() : undefined;
});

/** How long after load the page waits, idle, before it starts the worker anyway. */
export const idleStartMs = 8000;
/** The shortest time between two words to the worker that a document is likely. */
export const likelyEveryMs = 2000;

function sayLikely(): void {
  link?.port.postMessage({ likely: true } satisfies PageWord);
}

if (typeof window !== "undefined") {
  let started = false;
  let lastLikely = -Infinity;
  const start = () => {
    if (started) return;
    started = true;
    document.removeEventListener("focusin", nearCard);
    document.removeEventListener("pointerdown", start, true);
    document.removeEventListener("keydown", start, true);
    startSheetWorker();
  };
  const nearCard = (e: Event) => {
    const target = e.target as Element | null;
    if (!target?.closest?.('[data-testid="template-card"]')) return;
    if (!started) return start();
    const now = Date.now();
    if (now - lastLikely < likelyEveryMs) return;
    lastLikely = now;
    sayLikely();
  };
  // kept after the start: the pointer over a card again says a document is likely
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
