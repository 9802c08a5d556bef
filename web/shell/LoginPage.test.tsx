// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder, type SentRequest } from "../service/testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("../service/transport", () => ({ loadFetch: () => Promise.resolve(transport.current!) }));

import { clearSession, useSessionStore } from "../service/session";
import { codeDigits, isValidEmail, LoginPage } from "./LoginPage";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let sent: SentRequest[];
let host: HTMLDivElement;
let root: Root;

function serve(responder: Responder) {
  const f = fakeFetch(responder);
  transport.current = f.fn;
  sent = f.sent;
}

const input = (name: string) => host.querySelector(`input[name="${name}"]`) as HTMLInputElement;
const button = (re: RegExp) => [...host.querySelectorAll("button")].find((b) => re.test(b.textContent ?? ""))!;
function type(el: HTMLInputElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
async function settle() {
  await act(async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
  });
}

beforeEach(async () => {
  localStorage.clear();
  clearSession();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  await act(async () =>
    root.render(
      <MemoryRouter initialEntries={["/login"]}>
        <Routes>
          <Route path="/login" element={<LoginPage />} />
          <Route path="/" element={<div>home page</div>} />
        </Routes>
      </MemoryRouter>,
    ),
  );
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("field rules", () => {
  it.each([
    [" a.b+c@example.cn ", true],
    ["a@b.c", false],
    ["a@b", false],
    ["a b@example.com", false],
    ["", false],
  ])("e-mail %j valid=%s", (text, ok) => expect(isValidEmail(text)).toBe(ok));

  it.each([
    ["12a 34", "1234"],
    ["12345678", "123456"],
    ["abc", ""],
  ])("code %j keeps %j", (text, kept) => expect(codeDigits(text)).toBe(kept));

  it("the code field keeps only six digits as typed", () => {
    type(input("code"), "1 2x3456789");
    expect(input("code").value).toBe("123456");
  });
});

describe("sending a code", () => {
  it("an invalid address is refused without a call", async () => {
    serve(() => json({ code: 0 }));
    await act(async () => button(/发送验证码/).click());
    expect(host.textContent).toContain("请输入正确的邮箱");
    expect(sent).toHaveLength(0);
  });

  it("counts down from 60 once a second, then offers sending again", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    serve(() => json({ code: 0 }));
    type(input("email"), "  mum@example.com ");
    await act(async () => button(/发送验证码/).click());
    await settle();
    expect(JSON.parse(sent[0].body!).account).toBe("mum@example.com");
    expect(host.textContent).toContain("验证码已发送");
    expect(button(/后重发/).textContent).toBe("60s 后重发");
    expect(button(/后重发/).disabled).toBe(true);
    act(() => vi.advanceTimersByTime(59_000));
    expect(button(/后重发/).textContent).toBe("1s 后重发");
    act(() => vi.advanceTimersByTime(1000));
    expect(button(/发送验证码/).disabled).toBe(false);
    act(() => vi.advanceTimersByTime(5000));
    expect(button(/发送验证码/)).toBeTruthy();
  });

  it("shows the service's message on failure", async () => {
    serve(() => json({ code: 9, msg: "发送太频繁" }));
    type(input("email"), "mum@example.com");
    await act(async () => button(/发送验证码/).click());
    await settle();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("发送太频繁");
    expect(button(/发送验证码/).disabled).toBe(false);
  });
});

describe("submitting", () => {
  it.each([
    ["bad", "123", true, "请输入正确的邮箱"],
    ["mum@example.com", "123", true, "验证码应为 6 位数字"],
    ["mum@example.com", "123456", false, "请先勾选用户协议与隐私政策"],
  ])("%s / %s / consent %s -> %s", async (email, code, consent, msg) => {
    serve(() => json({ code: 0 }));
    type(input("email"), email);
    type(input("code"), code);
    if (!consent) await act(async () => (host.querySelector('input[type="checkbox"]') as HTMLInputElement).click());
    await act(async () => button(/登 录/).click());
    expect(host.querySelector('[role="alert"]')?.textContent).toBe(msg);
    expect(sent).toHaveLength(0);
  });

  it("a success signs in and goes home", async () => {
    serve((req) =>
      req.url.endsWith("/verify-register")
        ? json({ code: 0, token_data: { access_token: "A", refresh_token: "R", user_id: 5 } })
        : json({ code: 0, data: { list: [] } }),
    );
    type(input("email"), " mum@example.com ");
    type(input("code"), "654321");
    await act(async () => button(/登 录/).click());
    await settle();
    expect(host.textContent).toContain("home page");
    expect(useSessionStore.getState()).toMatchObject({ isAuthenticated: true, email: "mum@example.com", userId: 5 });
    expect(localStorage.getItem("mirelo.email")).toBe("mum@example.com");
  });

  it("a success without tokens stays with the fixed message", async () => {
    serve(() => json({ code: 0 }));
    type(input("email"), "mum@example.com");
    type(input("code"), "654321");
    await act(async () => button(/登 录/).click());
    await settle();
    expect(host.querySelector('[role="alert"]')?.textContent).toBe("登录响应缺少 token");
    expect(useSessionStore.getState().isAuthenticated).toBe(false);
  });
});
