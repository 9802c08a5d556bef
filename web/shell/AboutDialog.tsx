// The header opens the About dialog.
export { AboutDialog } from "./update/AboutDialog";
