export function withAlpha(colour: string, alpha: number): string {
  const m = /^#?([0-9a-fA-F]{6})$/.exec(colour.trim());
  if (!m) return colour;
  const a = Math.min(1, Math.max(0, Number.isFinite(alpha) ? alpha : 1));
  return `#${m[1]}${Math.round(a * 255).toString(16).padStart(2, "0")}`;
}
