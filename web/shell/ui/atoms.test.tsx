// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BrandLogo, Button, cn, Input, showToast, showWipToast, withAlpha } from ".";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.useRealTimers();
});
const render = (el: React.ReactNode) => act(() => root.render(el));

describe("withAlpha", () => {
  it.each([
    ["#FB923C", 0.18, "#FB923C2e"],
    ["#FB923C", 0.32, "#FB923C52"],
    ["#9A3412", 0.85, "#9A3412d9"],
    ["#000000", 0.1, "#0000001a"],
    ["#000000", 0.2, "#00000033"],
    ["#000000", 0.35, "#00000059"],
    ["FB923C", 0.18, "#FB923C2e"],
    ["  #abcdef ", 1.5, "#abcdefff"],
    ["#abcdef", -1, "#abcdef00"],
    ["red", 0.5, "red"],
    ["#abc", 0.5, "#abc"],
    ["", 0.5, ""],
  ])("%s at %s -> %s", (c, a, out) => expect(withAlpha(c, a)).toBe(out));
});

describe("cn", () => {
  it.each([
    [["px-4", "px-2"], "px-2"],
    [["bg-primary text-white", { "bg-line2": true, hidden: false }], "text-white bg-line2"],
    [["h-10 px-4 text-sm", "h-8 px-3 text-xs"], "h-8 px-3 text-xs"],
    [["text-ink", "text-muted"], "text-muted"],
    [["a", null, undefined, false, "", ["b", ["c"]]], "a b c"],
  ])("%j -> %s", (args, out) => expect(cn(...(args as Parameters<typeof cn>))).toBe(out));
});

describe("Button", () => {
  it("defaults to primary md and lets the caller's classes win", () => {
    render(<Button className="px-8">开始</Button>);
    const b = host.querySelector("button")!;
    expect(b.type).toBe("button");
    expect(b.className).toContain("bg-primary");
    expect(b.className).toContain("h-10");
    expect(b.className).toContain("px-8");
    expect(b.className).not.toContain("px-4");
    expect(Button.displayName).toBe("Button");
  });

  it("while loading shows 处理中… and ignores clicks", () => {
    const onClick = vi.fn();
    render(
      <Button variant="secondary" size="sm" loading onClick={onClick}>
        保存
      </Button>,
    );
    const b = host.querySelector("button")!;
    expect(b.disabled).toBe(true);
    expect(b.textContent).toBe("处理中…");
    expect(b.className).toContain("disabled:opacity-60");
    expect(b.className).toContain("h-8");
    act(() => b.click());
    expect(onClick).not.toHaveBeenCalled();
  });

  it.each([
    ["ghost", "bg-transparent"],
    ["outline", "border-line"],
  ] as const)("variant %s", (variant, cls) => {
    render(<Button variant={variant} size="lg" />);
    expect(host.querySelector("button")!.className).toContain(cls);
    expect(host.querySelector("button")!.className).toContain("h-11");
  });
});

describe("Input", () => {
  it("invalid puts the red border after the focus border", () => {
    render(<Input invalid placeholder="x" />);
    const cls = host.querySelector("input")!.className;
    expect(cls).toContain("border-red-400");
    expect(cls).not.toContain("border-line");
    expect(cls.indexOf("focus:border-primary")).toBeLessThan(cls.indexOf("border-red-400"));
    render(<Input />);
    expect(host.querySelector("input")!.className).toContain("border-line");
  });
});

describe("BrandLogo", () => {
  it("draws five paths at the given size with the label", () => {
    render(<BrandLogo size={28} />);
    const svg = host.querySelector("svg")!;
    expect(svg.getAttribute("width")).toBe("28");
    expect(svg.getAttribute("aria-label")).toBe("禾页");
    expect(svg.getAttribute("viewBox")).toBe("0 0 64 64");
    expect([...svg.querySelectorAll("path")].map((p) => p.getAttribute("fill"))).toEqual([
      "#FFFBEB",
      "#FEF3C7",
      "none",
      "#86EFAC",
      "#BBF7D0",
    ]);
  });
});

describe("toasts", () => {
  it("stack and leave each after its own time", () => {
    vi.useFakeTimers();
    showToast("已保存");
    vi.advanceTimersByTime(1000);
    showWipToast();
    showToast("出错了", "error");
    const texts = () => [...document.querySelectorAll("#mirelo-toasts > div")].map((d) => d.textContent);
    expect(texts()).toEqual(["已保存", "该功能开发中，敬请期待 ✨", "出错了"]);
    expect(document.querySelectorAll("#mirelo-toasts > div")[2].className).toContain("bg-[#DC2626]");
    vi.advanceTimersByTime(1400);
    expect(texts()).toEqual(["该功能开发中，敬请期待 ✨", "出错了"]);
    vi.advanceTimersByTime(400);
    expect(texts()).toEqual(["出错了"]);
    vi.advanceTimersByTime(600);
    expect(texts()).toEqual([]);
  });
});
