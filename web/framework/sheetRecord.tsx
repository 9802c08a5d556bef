import type { AnswerKey, GenerateOptions, Generator, ParamsPanelProps, PreviewProps } from "./contract";
import type { ComponentType } from "react";
import { PdfPreview } from "./PdfPreview";

// The generator record every sheet ends with: its preview is always the A4 preview of its own
// code and builder, so the record names each once.

export interface SheetRecord<P> {
  code: string;
  title: string;
  defaultParams: Readonly<P>;
  ParamsPanel: ComponentType<ParamsPanelProps<P>>;
  getPageCount: (params: P) => number;
  generatePdf: (params: P, options?: GenerateOptions) => Promise<Uint8Array>;
  answerKey?: AnswerKey;
}

export function sheetGenerator<P>(record: SheetRecord<P>): Generator<P> {
  const { code, title, defaultParams, ParamsPanel, getPageCount, generatePdf, answerKey } = record;
  const Preview = ({ params, page }: PreviewProps<P>) => <PdfPreview code={code} generatePdf={generatePdf} params={params} page={page} />;
  return { code, title, defaultParams, ParamsPanel, Preview, getPageCount, generatePdf, ...(answerKey ? { answerKey } : {}) };
}
