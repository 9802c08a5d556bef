// A sheet's one-click presets, as data: the params they set stay with the sheet's params, the
// buttons that show them with its panel.

export interface PresetRow<P> {
  key: string;
  label: string;
  hint: string;
  apply: (params: P) => P;
}
