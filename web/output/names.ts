// File names of the drawer's outputs; t is the action's time in epoch milliseconds.
function answerPart(withAnswer: boolean): string {
  return withAnswer ? "answer-" : "";
}

function localDate(t: number): string {
  const d = new Date(t);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${String(d.getFullYear()).padStart(4, "0")}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/**
 * What a saved sheet is called, like a topic's export: the sheet's title (the code when it has
 * none), "答案版" for the answer version, and the local date of the action.
 * Example: `exportBaseName("口算练习", "arithmetic", true, t)` is "口算练习-答案版-2026-12-16".
 */
export function exportBaseName(title: string, code: string, withAnswer: boolean, t: number): string {
  const name = safeFileName(title, "") || code;
  return `${name}-${withAnswer ? "答案版-" : ""}${localDate(t)}`;
}

export function pdfFileName(title: string, code: string, withAnswer: boolean, t: number): string {
  return `${exportBaseName(title, code, withAnswer, t)}.pdf`;
}

export function imageBaseName(title: string, code: string, withAnswer: boolean, t: number): string {
  return exportBaseName(title, code, withAnswer, t);
}

export function printFileName(code: string, withAnswer: boolean, t: number): string {
  return `mirelo-${code}-${answerPart(withAnswer)}${t}.pdf`;
}

// One image: base.png; several: base-<n>.png, n padded to the digits of the count.
export function imageFileName(base: string, index: number, count: number): string {
  if (count === 1) return `${base}.png`;
  const digits = String(count).length;
  return `${base}-${String(index + 1).padStart(digits, "0")}.png`;
}

export function imageFileNames(base: string, count: number): string[] {
  return Array.from({ length: count }, (_, i) => imageFileName(base, i, count));
}

// One path component: separators, reserved and control characters become "_"; names
// that would walk out of their folder fall back.
export function safeFileName(name: string, fallback: string): string {
  // eslint-disable-next-line no-control-regex
  const cleaned = name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, "_").trim();
  if (!cleaned || /^\.+$/.test(cleaned)) return fallback;
  return cleaned;
}
