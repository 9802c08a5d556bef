// File names of the drawer's outputs; t is the action's time in epoch milliseconds.
function answerPart(withAnswer: boolean): string {
  return withAnswer ? "answer-" : "";
}

export function pdfFileName(code: string, withAnswer: boolean, t: number): string {
  return `${code}-${answerPart(withAnswer)}${t}.pdf`;
}

export function imageBaseName(code: string, withAnswer: boolean, t: number): string {
  return `${code}-${answerPart(withAnswer)}${t}`;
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
