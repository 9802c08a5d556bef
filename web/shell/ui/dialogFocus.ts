// Keyboard behaviour shared by every dialog: focus moves in when it opens and back where it was
// when it closes, Tab cycles inside it, Escape closes it and Ctrl+A selects only its own text.
// Dialogs stack (a picker over the drawer): only the top one answers the keyboard.
import { useEffect, useRef, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type=hidden])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

interface OpenDialog {
  node: () => HTMLElement | null;
  escape: () => void;
}

const stack: OpenDialog[] = [];

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (el) => !el.closest("[inert]") && el.getAttribute("aria-hidden") !== "true" && !el.hidden,
  );
}

function isEditable(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  return el.isContentEditable || el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT";
}

function onKeyDown(e: KeyboardEvent) {
  const top = stack[stack.length - 1];
  const root = top?.node();
  if (!top || !root) return;
  if (e.key === "Escape") {
    e.preventDefault();
    e.stopPropagation();
    top.escape();
    return;
  }
  if (e.key === "Tab") {
    const items = focusableIn(root);
    if (items.length === 0) {
      e.preventDefault();
      root.focus();
      return;
    }
    const first = items[0]!;
    const last = items[items.length - 1]!;
    const active = document.activeElement;
    const inside = active instanceof Node && root.contains(active);
    if (e.shiftKey && (!inside || active === first || active === root)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (!inside || active === last)) {
      e.preventDefault();
      first.focus();
    }
    return;
  }
  if ((e.ctrlKey || e.metaKey) && (e.key === "a" || e.key === "A") && !isEditable(e.target)) {
    e.preventDefault();
    const selection = window.getSelection();
    if (!selection) return;
    const range = document.createRange();
    range.selectNodeContents(root);
    selection.removeAllRanges();
    selection.addRange(range);
  }
}

// Focus that wanders out of the top dialog (a click on the page behind) is brought back.
function onFocusIn(e: FocusEvent) {
  const root = stack[stack.length - 1]?.node();
  if (!root || !(e.target instanceof Node) || root.contains(e.target)) return;
  // A dialog lower in the stack, or a toast, is not a place the keyboard should land either.
  (focusableIn(root)[0] ?? root).focus();
}

function listen(on: boolean) {
  if (on) {
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn);
  } else {
    document.removeEventListener("keydown", onKeyDown, true);
    document.removeEventListener("focusin", onFocusIn);
  }
}

/**
 * Makes the element a modal dialog for the keyboard while `active` holds. `onEscape` is read
 * when the key is pressed, so a busy dialog can ignore it. The element needs `tabIndex={-1}`.
 * Example: `const ref = useRef(null); useDialogFocus(ref, open, close);`
 */
export function useDialogFocus(ref: RefObject<HTMLElement | null>, active: boolean, onEscape: () => void): void {
  const escape = useRef(onEscape);
  escape.current = onEscape;
  useEffect(() => {
    if (!active || typeof document === "undefined") return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const entry: OpenDialog = { node: () => ref.current, escape: () => escape.current() };
    if (stack.length === 0) listen(true);
    stack.push(entry);
    const root = ref.current;
    if (root && !(document.activeElement instanceof Node && root.contains(document.activeElement))) {
      const autofocus = root.querySelector<HTMLElement>("[data-autofocus]");
      (autofocus ?? focusableIn(root)[0] ?? root).focus();
    }
    return () => {
      const at = stack.indexOf(entry);
      if (at >= 0) stack.splice(at, 1);
      if (stack.length === 0) listen(false);
      // Back to where the keyboard was, when that is still on the page.
      if (before && before.isConnected) before.focus();
    };
  }, [active, ref]);
}
