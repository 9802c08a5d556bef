// The page starts its document worker through this module only, so the worker's own bundle never
// holds a worker of its own. It starts once the page has loaded: the first preview then finds the
// font parsed and the picture workers up.
import { setSheetWorkerFactory, startSheetWorker } from "./sheetBuild";

setSheetWorkerFactory(() => new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module" }));

if (typeof window !== "undefined") {
  const start = () => setTimeout(startSheetWorker, 0);
  if (document.readyState === "complete") start();
  else window.addEventListener("load", start, { once: true });
}
