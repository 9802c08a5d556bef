// What the output functions take from the generator framework and the registry of sheets.
export type { GenerateOptions, Generator, GeneratorParams, MissingPicture, Personalization } from "../framework/contract";
export { generateSheet } from "../framework/document";
export { buildSheet } from "../framework/sheetBuild";
export { PreviewPicturesContext, PreviewStampContext, type PreviewPictures } from "../framework/PdfPreview";
export { fontkitAdapter, loadCjkFont } from "../framework/fonts";
export { pdfToImages, type PdfToImagesOptions } from "../framework/pdfToImages";
export { getGenerator } from "../sheets/registry";
