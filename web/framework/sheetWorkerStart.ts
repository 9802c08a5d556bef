// The page starts its document worker through this module only, so the worker's own bundle never
// holds a worker of its own.
import { setSheetWorkerFactory } from "./sheetBuild";

setSheetWorkerFactory(() => new Worker(new URL("./sheetWorker.ts", import.meta.url), { type: "module" }));
