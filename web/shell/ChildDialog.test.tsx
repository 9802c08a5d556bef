// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder, type SentRequest } from "../service/testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("../service/transport", () => ({ loadFetch: () => Promise.resolve(transport.current!) }));

import { cutChildName, parentFacingMessage, useChildStore } from "../service/children";
import { provideCjkFontBytes, resetCjkFontSlot } from "../framework/fontFetch";
import { existsSync, readFileSync } from "node:fs";

// The font the page build copies to /fonts/cjk.ttf (nodeSupport's helper needs a file: module URL).
function cjkFontBytesForTests(): Uint8Array {
  const path = [process.env.MIRELO_CJK_FONT, "/usr/share/fonts/truetype/lxgw-wenkai/LXGWWenKaiMono-Regular.ttf"].find(
    (p): p is string => !!p && existsSync(p),
  );
  if (!path) throw new Error("fonts-lxgw-wenkai is not installed");
  return new Uint8Array(readFileSync(path));
}
import type { ChildProfile } from "../service/records";
import { setSession } from "../service/session";
import { AppLayout } from "./AppLayout";
import { ChildDialog } from "./ChildDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let sent: SentRequest[];
let host: HTMLDivElement;
let root: Root;
let routes: Record<string, Responder>;

function serve(extra: Record<string, Responder>) {
  routes = {
    "/api/v1/mirelo/template/list": () => json({ code: 0, data: { list: [] } }),
    ...extra,
  };
  const f = fakeFetch((req) => {
    const p = new URL(req.url).pathname;
    return routes[p]?.(req) ?? json({ code: 404, msg: "no route" });
  });
  transport.current = f.fn;
  sent = f.sent;
}

const doudou: ChildProfile = {
  id: 7,
  name: "豆豆",
  gender: 1,
  birthday: "2019-05-06T00:00:00Z",
  avatar_emoji: "🐶",
  is_default: true,
};

function Harness({ child, onClose }: { child: ChildProfile | null; onClose: () => void }) {
  return (
    <MemoryRouter>
      <Routes>
        <Route element={<AppLayout />}>
          <Route path="/" element={<ChildDialog open child={child} onClose={onClose} />} />
        </Route>
      </Routes>
    </MemoryRouter>
  );
}

const $ = (sel: string) => host.querySelector(sel) as HTMLElement | null;
const button = (text: string) =>
  [...host.querySelectorAll("button")].find((b) => b.textContent?.trim() === text) as HTMLButtonElement | undefined;
const headerName = () => $('[data-testid="user-menu-name"]')?.textContent;

function type(input: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function click(el: HTMLElement | undefined | null) {
  expect(el).toBeTruthy();
  await act(async () => {
    el!.click();
  });
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

beforeEach(() => {
  localStorage.clear();
  setSession({ email: "mum@example.com", userId: 1 });
  useChildStore.setState({ current: null, list: [], loaded: true, loading: false });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.restoreAllMocks();
});

describe("ChildDialog", () => {
  it("creates a child, refusing a blank name and leaving out an empty birthday", async () => {
    serve({
      "/api/v1/mirelo/child/create": (req) => json({ code: 0, data: { id: 9, ...JSON.parse(req.body!) } }),
    });
    const onClose = vi.fn();
    await act(async () => root.render(<Harness child={null} onClose={onClose} />));
    expect(headerName()).toBe("mum@example.com");
    expect($('[data-testid="user-menu-button"]')?.textContent).toContain("M");
    expect(host.textContent).toContain("添加孩子档案");
    const name = host.querySelector('input[name="child-name"]') as HTMLInputElement;
    type(name, "   ");
    await click(button("添加"));
    expect(host.textContent).toContain("请填写孩子姓名");
    expect(sent.some((r) => r.url.endsWith("/child/create"))).toBe(false);
    type(name, "一二三四五六七八九十壹贰叁");
    expect(name.value).toBe("一二三四五六七八九十壹贰");
    type(name, " 小满 ");
    await click($('button[aria-label="头像 🐼"]'));
    await click(button("女孩"));
    await click(button("添加"));
    const create = sent.find((r) => r.url.endsWith("/child/create"))!;
    expect(JSON.parse(create.body!)).toEqual({
      name: "小满",
      gender: 2,
      avatar_emoji: "🐼",
      is_default: true,
      preferences: "{}",
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(headerName()).toBe("小满");
    expect($('[data-testid="user-menu-button"]')?.textContent).toContain("🐼");
  });

  it("edits the current child and the header shows the new name at once", async () => {
    useChildStore.setState({ current: doudou, list: [doudou] });
    serve({
      "/api/v1/mirelo/child/update": (req) => json({ code: 0, data: { ...doudou, ...JSON.parse(req.body!) } }),
    });
    await act(async () => root.render(<Harness child={doudou} onClose={() => {}} />));
    expect(headerName()).toBe("豆豆");
    expect(host.textContent).toContain("编辑孩子档案");
    expect((host.querySelector('input[name="child-birthday"]') as HTMLInputElement).value).toBe("2019-05-06");
    type(host.querySelector('input[name="child-name"]') as HTMLInputElement, "豆包");
    await click(button("保存"));
    expect(JSON.parse(sent.find((r) => r.url.endsWith("/child/update"))!.body!)).toEqual({
      id: 7,
      name: "豆包",
      gender: 1,
      birthday: "2019-05-06",
      avatar_emoji: "🐶",
    });
    expect(headerName()).toBe("豆包");
    expect(useChildStore.getState().list.map((c) => c.name)).toEqual(["豆包"]);
  });

  it("a failed save keeps the dialog open with the message and the store unchanged", async () => {
    useChildStore.setState({ current: doudou, list: [doudou] });
    serve({ "/api/v1/mirelo/child/update": () => json({ code: 1 }) });
    const onClose = vi.fn();
    await act(async () => root.render(<Harness child={doudou} onClose={onClose} />));
    type(host.querySelector('input[name="child-name"]') as HTMLInputElement, "豆包");
    await click(button("保存"));
    expect(host.textContent).toContain("保存失败");
    expect(onClose).not.toHaveBeenCalled();
    expect(headerName()).toBe("豆豆");
  });

  it("deletes after confirmation; the header falls back to the e-mail", async () => {
    useChildStore.setState({ current: doudou, list: [doudou] });
    let answer = json({ code: 2, msg: "稍后再试" });
    serve({ "/api/v1/mirelo/child/delete": () => answer });
    const onClose = vi.fn();
    await act(async () => root.render(<Harness child={doudou} onClose={onClose} />));
    await click(button("删除此档案"));
    expect(host.textContent).toContain("确认删除？此操作不可恢复");
    await click(button("取消")); // the panel's cancel goes back to the link
    expect(button("删除此档案")).toBeTruthy();
    await click(button("删除此档案"));
    await click(button("确认删除"));
    expect(host.textContent).toContain("稍后再试");
    expect(headerName()).toBe("豆豆");
    answer = json({ code: 0 });
    await click(button("确认删除"));
    expect(JSON.parse(sent.filter((r) => r.url.endsWith("/child/delete"))[1].body!)).toEqual({ id: 7 });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(useChildStore.getState().current).toBeNull();
    expect(headerName()).toBe("mum@example.com");
  });

  it("cannot be closed while saving", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    serve({
      "/api/v1/mirelo/child/create": async () => {
        await gate;
        return json({ code: 0, data: { ...doudou, id: 10 } });
      },
    });
    const onClose = vi.fn();
    await act(async () => root.render(<Harness child={null} onClose={onClose} />));
    type(host.querySelector('input[name="child-name"]') as HTMLInputElement, "豆豆");
    await click(button("添加"));
    expect(host.textContent).toContain("处理中…");
    await click($('[data-testid="child-dialog-backdrop"]'));
    expect(($('button[aria-label="关闭"]') as HTMLButtonElement).disabled).toBe(true);
    expect(onClose).not.toHaveBeenCalled();
    release();
    await act(async () => {
      await gate;
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps Tab inside, closes on Escape and gives the focus back", async () => {
    serve({});
    const opener = document.createElement("button");
    opener.textContent = "opener";
    document.body.appendChild(opener);
    opener.focus();
    const onClose = vi.fn();
    await act(async () => root.render(<Harness child={null} onClose={onClose} />));
    const dialog = $('[role="dialog"]')!;
    expect(document.activeElement).toBe(host.querySelector('input[name="child-name"]'));
    // Tab from the last control comes round to the first, never to the page behind
    const controls = [...dialog.querySelectorAll<HTMLElement>("button:not([disabled]), input:not([disabled])")];
    controls[controls.length - 1]!.focus();
    const tab = new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true });
    act(() => {
      document.activeElement!.dispatchEvent(tab);
    });
    expect(tab.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(controls[0]);
    const back = new KeyboardEvent("keydown", { key: "Tab", shiftKey: true, bubbles: true, cancelable: true });
    act(() => {
      document.activeElement!.dispatchEvent(back);
    });
    expect(document.activeElement).toBe(controls[controls.length - 1]);
    // focus sent behind the dialog comes back into it
    act(() => opener.focus());
    expect(dialog.contains(document.activeElement)).toBe(true);
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => root.render(<Harness child={null} onClose={onClose} />));
    await act(async () => root.render(<MemoryRouter>{null}</MemoryRouter>));
    expect(document.activeElement).toBe(opener);
  });

  it.each([
    ["一二三四五六七八九十壹😀贰", "一二三四五六七八九十壹😀"],
    ["一二三四五六七八九十壹贰😀", "一二三四五六七八九十壹贰"],
    ["小😀明", "小😀明"],
    ["一二三四五六七八九👨‍👩‍👧", "一二三四五六七八九"],
    ["ab👍🏽cdefghijk", "ab👍🏽cdefghij"],
  ])("cuts %j to %j, never inside a character", (typed, kept) => {
    expect(cutChildName(typed)).toBe(kept);
    expect(Array.from(cutChildName(typed)).length).toBeLessThanOrEqual(12);
    expect(cutChildName(typed)).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
  });

  it("saves a name with an emoji as its twelfth character whole", async () => {
    serve({ "/api/v1/mirelo/child/create": (req) => json({ code: 0, data: { id: 9, ...JSON.parse(req.body!) } }) });
    await act(async () => root.render(<Harness child={null} onClose={() => {}} />));
    const name = host.querySelector('input[name="child-name"]') as HTMLInputElement;
    type(name, "一二三四五六七八九十壹😀贰");
    expect(name.value).toBe("一二三四五六七八九十壹😀");
    await click(button("添加"));
    expect(JSON.parse(sent.find((r) => r.url.endsWith("/child/create"))!.body!).name).toBe("一二三四五六七八九十壹😀");
    expect(headerName()).toBe("一二三四五六七八九十壹😀");
  });

  it.each([
    [{ code: 400, msg: "请求体必须是 JSON 对象" }, "保存失败"],
    [{ code: 400, msg: "参数错误：name" }, "保存失败"],
    [{ code: 400, msg: "name 过长" }, "保存失败"],
    [{ code: 500, msg: "服务内部错误" }, "保存失败"],
    [{ code: 400, msg: "姓名最多 12 个字符" }, "姓名最多 12 个字符"],
  ])("a reply %j shows %j", async (reply, shown) => {
    useChildStore.setState({ current: doudou, list: [doudou] });
    serve({ "/api/v1/mirelo/child/update": () => json(reply) });
    await act(async () => root.render(<Harness child={doudou} onClose={() => {}} />));
    await click(button("保存"));
    expect($('[role="alert"]')?.textContent).toBe(shown);
    expect(parentFacingMessage(reply.msg)).toBe(shown === "保存失败" ? null : shown);
  });

  it("says when a character cannot be printed: a name of nothing printable is refused, a partly printable one asks again", async () => {
    provideCjkFontBytes(cjkFontBytesForTests());
    try {
      serve({ "/api/v1/mirelo/child/create": (req) => json({ code: 0, data: { id: 9, ...JSON.parse(req.body!) } }) });
      const onClose = vi.fn();
      await act(async () => root.render(<Harness child={null} onClose={onClose} />));
      const name = host.querySelector('input[name="child-name"]') as HTMLInputElement;
      type(name, "\u{13000}");
      await click(button("添加"));
      expect($('[role="alert"]')?.textContent).toContain("都无法印在纸上：「\u{13000}」");
      await click(button("添加"));
      expect(sent.some((r) => r.url.endsWith("/child/create"))).toBe(false);
      // an emoji the pack draws is no trouble
      type(name, "豆\u{13000}😀");
      await click(button("添加"));
      expect($('[role="alert"]')?.textContent).toBe("「\u{13000}」无法印在纸上，打印时会略去。再点一次保存仍然使用这个名字");
      expect(sent.some((r) => r.url.endsWith("/child/create"))).toBe(false);
      await click(button("添加"));
      expect(JSON.parse(sent.find((r) => r.url.endsWith("/child/create"))!.body!).name).toBe("豆\u{13000}😀");
      expect(onClose).toHaveBeenCalledTimes(1);
    } finally {
      resetCjkFontSlot();
    }
  }, 60_000);
});
