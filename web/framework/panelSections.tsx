import type { ComponentProps, ReactNode } from "react";
import { CountSlider, ToggleSwitch } from "./controls";
import { PageCountCaption, type PageCountCaptionProps } from "./PageCountCaption";

// Panel sections several sheets end with: a slider with its count caption under it, and the
// paper-style switch in its two wordings.

/** A slider, the caption under it, and whatever note a sheet adds below. */
export function CaptionedSlider(props: { slider: ComponentProps<typeof CountSlider>; caption: PageCountCaptionProps; children?: ReactNode }) {
  return (
    <div>
      <CountSlider {...props.slider} />
      <div className="mt-1.5">
        <PageCountCaption {...props.caption} />
      </div>
      {props.children}
    </div>
  );
}

export const decorateHints = {
  plain: "背景色 + emoji 边框（关闭走极简版）",
  /** For sheets whose frame pictures come over the network on the first build. */
  online: "背景色 + emoji 边框（首次生成需联网拉取，关闭走极简版）",
} as const;

interface SwitchProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
}

/** The worksheets' decoration switch: coloured paper and picture frame. */
export function DecorateSwitch({ hint = decorateHints.plain, ...props }: SwitchProps & { hint?: string }) {
  return <ToggleSwitch title="童趣装饰" hint={hint} checked={props.checked} onChange={props.onChange} />;
}

/** The puzzle and card sheets' paper switch: cream paper or plain white. */
export function CreamPaperSwitch(props: SwitchProps) {
  return <ToggleSwitch title="奶油纸面" hint="关掉则用纯白底，更省墨" checked={props.checked} onChange={props.onChange} />;
}
