import { forwardRef, type InputHTMLAttributes } from "react";
import { cn } from "./cn";

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  invalid?: boolean;
}

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input({ invalid, className, ...rest }, ref) {
  return (
    <input
      ref={ref}
      aria-invalid={invalid || undefined}
      className={cn(
        "w-full h-10 px-3.5 rounded-lg border bg-[#FAFAFA] text-sm outline-none transition-colors",
        "focus:bg-white focus:border-primary",
        "disabled:opacity-60 disabled:cursor-not-allowed",
        invalid ? "border-red-400" : "border-line",
        className,
      )}
      {...rest}
    />
  );
});
Input.displayName = "Input";
