export { cn } from "./cn";
export { Button, type ButtonProps, type ButtonVariant, type ButtonSize } from "./Button";
export { Input, type InputProps } from "./Input";
export { BrandLogo } from "./BrandLogo";
export { showToast, showWipToast, type ToastKind } from "./toast";
export { withAlpha } from "./color";
export { useDialogFocus, focusableIn } from "./dialogFocus";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
