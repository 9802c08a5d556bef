import type { PageTheme, Rgb255 } from "./contract";

// Theme tables written one row a theme: title, corner pictures, the two paper colours, the two
// ambient pictures.

export type ThemeRow = readonly [title: string, start: string, end: string, startBg: Rgb255, endBg: Rgb255, ambientA: string, ambientB: string];

export const themeOfRow = ([title, start, end, startBg, endBg, a, b]: ThemeRow): PageTheme => ({ title, start, end, startBg, endBg, ambient: [a, b] });

export const themesOfRows = (rows: readonly ThemeRow[]): PageTheme[] => rows.map(themeOfRow);

/** A table whose rows lead with a key (a deck, a category): one theme per key. */
export function keyedThemes<K extends string>(rows: readonly (readonly [K, ...ThemeRow])[]): Record<K, PageTheme> {
  return Object.fromEntries(rows.map(([key, ...row]) => [key, themeOfRow(row)])) as Record<K, PageTheme>;
}
