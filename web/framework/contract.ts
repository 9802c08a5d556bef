import type { ComponentType } from "react";

export type Rgb255 = readonly [number, number, number];
export type RgbFraction = readonly [number, number, number];

/** The child's line stamped on every page. */
export interface Personalization {
  name: string;
  /** YYYY-MM-DD, local date. */
  date: string;
  dayCount?: number;
}

/** A picture a document asked for but could not draw; its place on the sheet is empty. */
export interface MissingPicture {
  key: string;
  /** "absent": no such picture in the pack or table; "failed": it did not arrive; "embed": it is not a usable PNG. */
  reason: "absent" | "failed" | "embed";
}

/** Filled by the framework while a document is built; read it after `generatePdf` resolves. */
export interface GenerateReport {
  missingPictures: MissingPicture[];
}

export interface GenerateOptions {
  withAnswer?: boolean;
  personalization?: Personalization;
  /** Only false suppresses the stamp. */
  showPersonalization?: boolean;
  author?: string;
  /** Optional result: the framework writes what the document could not draw into it. */
  report?: GenerateReport;
}

/** Plain JSON-serialisable params; every generator has a numeric `seed`. */
export type ParamsValue = string | number | boolean | readonly (string | number | boolean)[];
export type GeneratorParams = { seed: number } & Record<string, unknown>;

export interface ParamsPanelProps<P = GeneratorParams> {
  params: P;
  onChange: (next: P) => void;
}

export interface PreviewProps<P = GeneratorParams> {
  params: P;
  /** 1-based page number. */
  page: number;
}

export type AnswerKey = "withAnswer" | "withSolution";

/**
 * What a document is built with and nothing more: no panel, no preview, so the document worker
 * loads a sheet's builder without the page's UI. Example: `await arithmeticPdf.generatePdf(params, { withAnswer: true })`.
 */
export interface SheetBuilder<P = GeneratorParams> {
  readonly code: string;
  readonly generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>;
}

export interface Generator<P = GeneratorParams> {
  readonly code: string;
  readonly title: string;
  readonly defaultParams: Readonly<P>;
  readonly ParamsPanel: ComponentType<ParamsPanelProps<P>>;
  readonly Preview: ComponentType<PreviewProps<P>>;
  readonly getPageCount: (params: P) => number;
  readonly generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>;
  readonly answerKey?: AnswerKey;
}

/** One row of a theme table. */
export interface PageTheme {
  title: string;
  start: string;
  end: string;
  startBg: Rgb255;
  endBg: Rgb255;
  ambient: readonly [string, string];
}

export interface ThemedPool extends PageTheme {
  pool: readonly string[];
}
