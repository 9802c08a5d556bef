// What the output functions take from the generator framework.
export type { GenerateOptions, Generator, GeneratorParams, Personalization } from "../framework/contract";
export { fontkitAdapter, loadCjkFont } from "../framework/fonts";
export { pdfToImages, type PdfToImagesOptions } from "../framework/pdfToImages";
export { getGenerator } from "../framework/registry";
