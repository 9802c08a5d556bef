// The row that turns the child's stamp on the sheet on or off.
function Switch({ checked, onChange, label }: { checked: boolean; onChange: (v: boolean) => void; label: string }) {
  return (
    <label className="relative inline-block h-5 w-9 shrink-0 cursor-pointer">
      <input
        type="checkbox"
        aria-label={label}
        className="peer sr-only"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
      <span className="absolute inset-0 rounded-full bg-line transition-colors peer-checked:bg-primary" />
      <span className="absolute left-[2px] top-[2px] h-4 w-4 rounded-full bg-white shadow transition-all peer-checked:left-[18px]" />
    </label>
  );
}

export function StampSwitch({ name, checked, onChange }: { name: string; checked: boolean; onChange: (v: boolean) => void }) {
  return (
    <div className="flex items-center justify-between gap-3 rounded-lg bg-[#EFF6FF] px-3 py-2.5">
      <div className="min-w-0">
        <div className="truncate text-xs font-medium text-ink">印上「{name}」专属标识</div>
        <div className="text-[10px] text-muted-foreground">右上角小字</div>
      </div>
      <Switch label="印上专属标识" checked={checked} onChange={onChange} />
    </div>
  );
}
