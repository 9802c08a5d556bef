// The panel tests' stage: every test draws its params panel into a fresh element and React root,
// unmounted and removed after it.
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach } from "vitest";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** The current test's element and root (live bindings: a new pair for each test). */
export let host: HTMLDivElement;
export let root: Root;

/** Call once at the top of a panel test file: gives each of its tests its own host and root. */
export function usePanelHost(): void {
  beforeEach(() => {
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
  });
}
