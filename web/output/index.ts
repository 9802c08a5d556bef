// The workbench's outputs, for the pages that open the drawer or print and save a topic.
export { GeneratorDrawer, type GeneratorDrawerProps } from "./GeneratorDrawer";
export { DrawerHeader, DrawerPanel } from "./DrawerPanel";
export { hasSeed, localDateString, withAnswerKey, withNewSeed, type DrawerAction } from "./drawerHelpers";
export { drawerToast, type DrawerToastKind } from "./drawerToast";
export { exportFormatKey, getExportFormat, setExportFormat, type ExportFormat } from "./exportFormat";
export { imageBaseName, imageFileName, imageFileNames, pdfFileName, printFileName } from "./names";
export { mergePdfs, printBulk, stampTopicFooter, topicFooterText, type TopicFooter } from "./pdfBulkTools";
export { ensurePrintStyle, printInPage, printPdf, type PrintOptions } from "./print";
export {
  getPreferredPrinter,
  listPrinters,
  preferredPrinterKey,
  printerStatusLabels,
  setPreferredPrinter,
  type PrinterInfo,
  type PrinterPickReason,
  type PrinterStatus,
} from "./printers";
export { PrinterOption, PrinterPicker, type PrinterPickerProps } from "./PrinterPicker";
export {
  downloadBlob,
  downloadImages,
  isShell,
  lastSaveDirKey,
  saveImages,
  saveImagesToFolder,
  savePdf,
  savePdfFile,
  savePdfWithDialog,
  chooseImageTarget,
  type ImageTarget,
  type SavedPdf,
} from "./save";
