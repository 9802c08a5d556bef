import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useChildStore } from "../service/children";
import { bindCurrentDevice } from "../service/device";
import { sendCode, setSession, useSessionStore, verifyRegister } from "../service/session";
import { BrandLogo, Button, Input } from "./ui";

const emailPattern = /^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$/;

export function isValidEmail(text: string): boolean {
  return emailPattern.test(text.trim());
}

export function codeDigits(text: string): string {
  return text.replace(/\D/g, "").slice(0, 6);
}

export function LoginPage() {
  const navigate = useNavigate();
  const signedIn = useSessionStore((s) => s.isAuthenticated);
  const [email, setEmail] = useState("");
  const [code, setCode] = useState("");
  const [agreed, setAgreed] = useState(true);
  const [sending, setSending] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [countdown, setCountdown] = useState(0);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const timer = useRef<ReturnType<typeof setInterval> | undefined>(undefined);

  useEffect(() => {
    if (signedIn) navigate("/", { replace: true });
  }, [signedIn, navigate]);

  const stopTimer = () => {
    if (timer.current !== undefined) clearInterval(timer.current);
    timer.current = undefined;
  };
  useEffect(() => stopTimer, []);

  const startCountdown = () => {
    stopTimer();
    setCountdown(60);
    timer.current = setInterval(() => {
      setCountdown((n) => {
        if (n <= 1) {
          stopTimer();
          return 0;
        }
        return n - 1;
      });
    }, 1000);
  };

  const onSend = async () => {
    setError("");
    setNotice("");
    if (!isValidEmail(email)) {
      setError("请输入正确的邮箱");
      return;
    }
    setSending(true);
    const r = await sendCode(email.trim());
    setSending(false);
    if (!r.ok) setError(r.msg);
    else {
      setNotice(r.msg);
      startCountdown();
    }
  };

  const onSubmit = async () => {
    setError("");
    setNotice("");
    if (!isValidEmail(email)) return setError("请输入正确的邮箱");
    if (!/^\d{6}$/.test(code)) return setError("验证码应为 6 位数字");
    if (!agreed) return setError("请先勾选用户协议与隐私政策");
    const address = email.trim();
    setVerifying(true);
    const r = await verifyRegister(address, code);
    setVerifying(false);
    if (!r.ok) {
      setError(r.msg);
      return;
    }
    setSession({ email: address, userId: r.userId });
    Promise.all([useChildStore.getState().refresh(), bindCurrentDevice()]).catch((err) =>
      console.warn("[login] post_login_refresh_failed", err),
    );
    navigate("/", { replace: true });
  };

  const sendLabel = sending ? "发送中…" : countdown > 0 ? `${countdown}s 后重发` : "发送验证码";

  return (
    <div className="flex min-h-full items-center justify-center bg-bg p-6">
      <div className="flex h-[540px] w-[720px] overflow-hidden rounded-2xl border border-line bg-white shadow-card-hover">
        <section
          className="flex w-1/2 flex-col justify-between p-10"
          style={{ background: "linear-gradient(160deg, #FFFBF5 0%, #FFF8E7 60%, #FEF3C7 100%)" }}
        >
          <div className="flex items-center gap-3">
            <BrandLogo size={40} />
            <span className="brand-name text-lg text-ink">禾 页</span>
          </div>
          <div>
            <h1 className="font-serif text-[36px] leading-tight text-[#44403C]">
              纸 短<br />童 年 长
            </h1>
            <p className="mt-6 text-sm leading-7 text-[#78716C]">
              把每一份认真的陪伴，
              <br />
              慢慢印在纸上。
            </p>
          </div>
        </section>
        <section className="flex w-1/2 flex-col justify-center p-10">
          <h2 className="text-2xl font-semibold text-ink">欢迎回来</h2>
          <p className="mt-1 text-sm text-muted">输入邮箱即可登录或注册</p>
          <form
            noValidate
            className="mt-8 flex flex-col gap-4"
            onSubmit={(e) => {
              e.preventDefault();
              void onSubmit();
            }}
          >
            <label className="flex flex-col gap-1.5 text-sm text-ink">
              邮箱
              <Input
                name="email"
                type="email"
                autoComplete="email"
                placeholder="name@example.com"
                value={email}
                onChange={(e) => setEmail(e.target.value)}
              />
            </label>
            <label className="flex flex-col gap-1.5 text-sm text-ink">
              验证码
              <div className="flex gap-2">
                <Input
                  name="code"
                  type="text"
                  inputMode="numeric"
                  placeholder="6 位数字"
                  value={code}
                  onChange={(e) => setCode(codeDigits(e.target.value))}
                />
                <Button
                  variant="secondary"
                  className="min-w-[110px] whitespace-nowrap"
                  disabled={sending || countdown > 0}
                  onClick={() => void onSend()}
                >
                  {sendLabel}
                </Button>
              </div>
            </label>
            <Button type="submit" className="w-full" loading={verifying}>
              登 录 / 注 册
            </Button>
            {error ? (
              <p role="alert" className="text-xs text-red-500">
                {error}
              </p>
            ) : notice ? (
              <p className="text-xs text-green-600">{notice}</p>
            ) : null}
            <label className="flex items-center gap-2 text-xs text-muted">
              <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
              <span>
                已阅读并同意{" "}
                <a href="#" className="text-primary" onClick={(e) => e.preventDefault()}>
                  用户协议
                </a>{" "}
                与{" "}
                <a href="#" className="text-primary" onClick={(e) => e.preventDefault()}>
                  隐私政策
                </a>
              </span>
            </label>
          </form>
        </section>
      </div>
    </div>
  );
}
