// What the cognition panel tests read of a drawn panel: its chips and section labels; and a way
// to draw one with a change spy. Stands on the panel host's element and root.
import { act, createElement, type ComponentType } from "react";
import { vi } from "vitest";
import type { ParamsPanelProps } from "../../framework/contract";
import { host, root } from "../panelHost";

export type PanelParams = { seed: number } & Record<string, unknown>;

/** Draws the panel with the params; the spy records every change it reports. */
export function show(Panel: ComponentType<ParamsPanelProps<any>>, params: PanelParams) {
  const onChange = vi.fn<(p: PanelParams) => void>();
  act(() => root.render(createElement(Panel, { params, onChange })));
  return onChange;
}

/** The text of every chip, in order. */
export const chips = () => [...host.querySelectorAll("button[aria-pressed]")].map((e) => e.firstElementChild?.textContent ?? "");

/** The chip with that text; throws when there is none. */
export const chip = (text: string) => {
  const el = [...host.querySelectorAll("button[aria-pressed]")].find((e) => e.firstElementChild?.textContent === text);
  if (!el) throw new Error(`no chip ${text}`);
  return el as HTMLElement;
};

/** The section labels and switch titles. */
export const labels = () => [...host.querySelectorAll("div.mb-2, span.text-xs.font-medium, span.text-sm.font-medium")].map((e) => e.textContent);
