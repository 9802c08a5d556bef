import { describe, expect, it } from "vitest";
import { mulberry32, type Rng } from "../../framework/random";
import { gcd } from "./gradeOral";
import { bankFamilies, bankFor, fractionText, makerFromId, trimDecimal, type BankMaker, type BankSection } from "./gradeBanks";
import { bankTable, children, fixedQuestions } from "./gradeBanksData";

const sections: readonly BankSection[] = ["calc", "word", "concept", "think"];

function counting(rng: Rng) {
  const c = { draws: 0, next: () => (c.draws++, rng()) };
  return c;
}

/** Integers and decimals of a text, in order (a fraction gives two). */
const nums = (s: string): number[] => (s.match(/\d+(?:\.\d+)?/g) ?? []).map(Number);
const frac = (n: number, d: number) => fractionText(n, d);

interface Case {
  p: string;
  a: string;
  n: number[];
  args: readonly (number | string | boolean)[];
  draws: number;
}

/** Per family: parses the prompt, checks the answer and the number of draws. */
type Check = (c: Case) => void;

function calc(re: RegExp, answer: ((g: number[]) => string | number) | null, draws: number | ((c: Case) => boolean)): Check {
  return (c) => {
    const m = re.exec(c.p);
    expect(m, c.p).not.toBeNull();
    const g = m!.slice(1).map(Number);
    if (answer) expect(c.a, c.p).toBe(String(answer(g)));
    if (typeof draws === "number") expect(c.draws, c.p).toBe(draws);
    else expect(draws(c), `${c.p} draws ${c.draws}`).toBe(true);
  };
}

function text(draws: number | ((c: Case) => boolean), check: (c: Case) => void): Check {
  return (c) => {
    check(c);
    if (typeof draws === "number") expect(c.draws, c.p).toBe(draws);
    else expect(draws(c), `${c.p} draws ${c.draws}`).toBe(true);
  };
}

const D = String.raw`(\d+(?:\.\d+)?)`;
const evenUpTo = (max: number) => (c: Case) => c.draws % 2 === 0 && c.draws >= 2 && c.draws <= max;
const multipleOf = (k: number) => (c: Case) => c.draws % k === 0 && c.draws >= k;
const fixedCheck = (key: string): Check =>
  text(1, (c) => {
    const { prefix, rows } = fixedQuestions[key]!;
    expect(rows.some(([p, a]) => prefix + p === c.p && a === c.a), c.p).toBe(true);
  });
const is = (c: Case, expected: string) => expect(c.a, c.p).toBe(expected);
const reduced = (s: string) => {
  const m = /^(\d+)\/(\d+)$/.exec(s);
  return m === null || gcd(Number(m[1]), Number(m[2])) === 1;
};

const checks: Record<string, Check> = {
  A1: calc(new RegExp(`^${D} \\+ ${D} =$`), ([a, b]) => a! + b!, evenUpTo(400)),
  A2: calc(new RegExp(`^${D} − ${D} =$`), ([a, b]) => a! - b!, evenUpTo(400)),
  A3: calc(new RegExp(`^${D} × ${D} =$`), ([a, b]) => a! * b!, 2),
  A4: calc(new RegExp(`^${D} ÷ ${D} =$`), ([x, a]) => x! / a!, 2),
  A5: calc(new RegExp(`^${D} ÷ ${D} =$`), ([x, d]) => {
    expect(x! % d!).toBeGreaterThan(0);
    return `${Math.floor(x! / d!)} … ${x! % d!}`;
  }, 3),
  A6: calc(new RegExp(`^${D} × ${D} =$`), ([a, b]) => a! * b!, 2),
  A7: calc(new RegExp(`^${D} × ${D} =$`), ([a, b]) => a! * b!, 2),
  A8: calc(new RegExp(`^(\\d+\\.\\d) ([+−]) (\\d+\\.\\d) =$`), null, 3),
  A9: calc(new RegExp(`^${D} × ${D} ([+−]) ${D} =$`), null, multipleOf(4)),
  A10: calc(/^\( (\d+) ([+−]) (\d+) \) × (\d+) =$/, null, (c) => c.draws % 4 === 0 && c.draws <= 800),
  A11: calc(new RegExp(`^${D} ([+−]) ${D} =$`), null, 3),
  A12: calc(new RegExp(`^${D} − ${D} =$`), ([a, b]) => a! - b!, 2),
  A13: text(3, (c) => {
    const m = /^(?:(\d+) \+（  ）= (\d+)|（  ）\+ (\d+) = (\d+))$/.exec(c.p);
    expect(m, c.p).not.toBeNull();
    const [a, s] = m![1] ? [m![1], m![2]] : [m![3], m![4]];
    is(c, String(Number(s) - Number(a)));
  }),
  A14: calc(new RegExp(`^${D} \\+ ${D} =$`), ([a, b]) => a! + b!, 3),
  A15: calc(new RegExp(`^${D} ([+−]) ${D} =$`), null, 3),
  A16: calc(new RegExp(`^${D} × ${D} =$`), ([a, b]) => a! * b!, 2),
  A17: calc(new RegExp(`^${D} ÷ ${D} =$`), ([x, d]) => x! / d!, 2),
  A18: calc(new RegExp(`^${D} ÷ ${D} =$`), ([x, d]) => `${Math.floor(x! / d!)} … ${x! % d!}`, 3),
  A19: calc(new RegExp(`^${D} ([+−]) ${D} =$`), null, 3),
  A20: calc(/^(?:125 × (\d) × 8|25 × (\d) × 4|(\d+) × 99 \+ \3|(\d) × 102) =$/, ([a, b, c, d]) => a ? 1000 * a : b ? 100 * b : c ? 100 * c : 102 * d!, 2),
  A21: calc(/^(?:(\d) × \( (\d+) \+ (\d+) \)|\( (\d+) \+ (\d+) \) ÷ (\d)|(\d+) \+ (\d) × (\d) − (\d+)) =$/, (g) => {
    if (g[0]) return g[0] * (g[1]! + g[2]!);
    if (g[3]) return (g[3] + g[4]!) / g[5]!;
    return g[6]! + g[7]! * g[8]! - g[9]!;
  }, (c) => c.draws === (c.p.includes(" − ") ? 5 : 4)),
  A22: calc(/^(\d\.\d) × (\d) =$/, ([a, k]) => trimDecimal(a! * k!), 2),
  A23: calc(/^(\d+(?:\.\d)?) ÷ (\d) =$/, ([x, k]) => trimDecimal(x! / k!), 2),
  A24: calc(/^解方程：(\d)x(?: ([+−]) (\d+))? = (\d+)$/, null, (c) => c.draws === (/[+−]/.test(c.p) ? 4 : 3)),
  A25: calc(/^(\d)\/(\d) ([+−]) (\d)\/(\d) =$/, null, 5),
  A26: calc(/^(\d)\/(\d) × (\d)\/(\d) =$/, ([p, d, q, e]) => frac(p! * q!, d! * e!), 4),
  A27: calc(/^(\d)\/(\d) ÷ (\d)\/(\d) =$/, ([p, d, q, e]) => frac(p! * e!, d! * q!), 4),
  A28: calc(/^(\d)\/(\d) × (\d) =$/, ([p, d, k]) => frac(p! * k!, d!), 3),
  A29: calc(/^解比例：x : (\d) = (\d+) : (\d+)$/, ([t, u, w]) => `x = ${(t! * u!) / w!}`, 3),

  W1: text(3, (c) => expect(c.a).toMatch(new RegExp(`^${c.n[0]! + c.n[1]!} [只辆本个朵张名]$`))),
  W2: text(3, (c) => expect(c.a).toMatch(new RegExp(`^${c.n[0]! - c.n[1]!} [个张只块辆本条]$`))),
  W3: text(3, (c) => expect(c.a.split(" ")[0]).toBe(String(c.n[0]! * c.n[1]!))),
  W4: text(3, (c) => expect(c.a.split(" ")[0]).toBe(String(c.n[0]! / c.n[1]!))),
  W5: text(4, (c) => expect(c.a).toMatch(new RegExp(`^${Math.floor(c.n[0]! / c.n[1]!)} .，剩 ${c.n[0]! % c.n[1]!} .$`))),
  W6: text(3, (c) => expect(c.a.split(" ")[0]).toBe(String(c.n[0]! * c.n[1]!))),
  W7: text(3, (c) => expect(c.a.split(" ")[0]).toBe(String(c.n[0]! * c.n[1]!))),
  W8: text(3, (c) => is(c, `${c.n[0]! * c.n[1]!} 平方米`)),
  W9: text(4, (c) => {
    const [k, ck, m] = c.n as [number, number, number];
    expect(c.a).toMatch(new RegExp(`^${(ck / k) * m} 元（每. ${ck / k} 元）$`));
  }),
  W10: text((c) => c.draws === (c.p.includes("角") ? 4 : 3), (c) => is(c, c.p.includes("角") ? `${c.n[0]! + c.n[1]!} 角` : `${c.n[0]! - c.n[1]!} 元`)),
  W11: text(2, (c) => is(c, `${c.n[0]! * c.n[1]!} 千克`)),
  W12: text(2, (c) => is(c, `${c.n[0]! / c.n[1]!} 辆`)),
  W13: text(2, (c) => is(c, `${trimDecimal(c.n[0]! + c.n[1]!)} 元`)),
  W14: text(2, (c) => {
    expect(c.n[0]! + c.n[2]!).toBe(2 * c.n[1]!);
    is(c, `${c.n[1]} 个`);
  }),
  W15: text((c) => c.draws === 3 || (c.p.includes("梯形") && c.draws >= 4), (c) => {
    if (c.p.includes("梯形")) {
      const [t, b, h] = c.n as [number, number, number];
      expect(t).toBeLessThan(b);
      is(c, `${((t + b) * h) / 2} 平方厘米`);
    } else is(c, `${c.p.includes("三角形") ? (c.n[0]! * c.n[1]!) / 2 : c.n[0]! * c.n[1]!} 平方厘米`);
  }),
  W16: text(4, (c) => {
    const [l, w, h] = c.n as [number, number, number];
    is(c, c.p.includes("体积") ? `${l * w * h} 立方厘米` : `${2 * (l * w + w * h + l * h)} 平方厘米`);
  }),
  W17: text(4, (c) => {
    const [p, d, q, e] = c.n as [number, number, number, number];
    is(c, `${frac(p * e + q * d, d * e)} 升`);
    expect(reduced(c.a.split(" ")[0]!)).toBe(true);
  }),
  W18: text(3, (c) => is(c, `${(c.n[0]! * c.n[1]!) / c.n[2]!} 棵`)),
  W19: text(3, (c) => {
    const [total, a, b] = c.n as [number, number, number];
    expect(a).not.toBe(b);
    const k = total / (a + b);
    is(c, `${a * k} 个、${b * k} 个`);
  }),
  W20: text(2, (c) => is(c, c.p.includes("一圈") ? `${trimDecimal(2 * 3.14 * c.n[0]!)} 米` : `${trimDecimal(3.14 * c.n[0]! ** 2)} 平方分米`)),
  W21: text(2, (c) => is(c, `${(c.n[0]! * c.n[1]!) / 10} 元`)),
  W22: text(2, (c) => is(c, `${trimDecimal(3.14 * c.n[0]! ** 2 * c.n[1]!)} 立方分米`)),
  W23: text(2, (c) => is(c, `${trimDecimal((3.14 * c.n[0]! ** 2 * c.n[1]!) / 3)} 立方分米`)),
  W24: text(2, (c) => is(c, `${trimDecimal(2 * 3.14 * c.n[0]! * (c.n[0]! + c.n[1]!))} 平方分米`)),
  W25: text(2, (c) => is(c, `${(c.n[1]! * c.n[2]!) / 100} 米`)),

  K1: text(2, (c) => is(c, c.n[0]! < c.n[1]! ? "<" : c.n[0]! > c.n[1]! ? ">" : "=")),
  K2: text(1, (c) => {
    const [t, t1, t3] = c.n as [number, number, number];
    expect([t1 - t, t3 - t]).toEqual([1, 3]);
    is(c, `${t + 2}、${t + 4}`);
  }),
  K3: text(1, (c) => is(c, c.n[0]! % 2 === 0 ? "双数" : "单数")),
  K4: text(1, (c) => is(c, `${c.n[0]} 时`)),
  K6: text(1, (c) => is(c, String(100 * c.n[0]!))),
  K8: text(3, (c) => is(c, String(100 * c.n[0]! + 10 * c.n[1]! + c.n[2]!))),
  K10: text((c) => c.draws === (c.p.includes("正方形") ? 2 : 3), (c) => is(c, `${c.p.includes("正方形") ? 4 * c.n[0]! : 2 * (c.n[0]! + c.n[1]!)} 厘米`)),
  K13: text(2, (c) => {
    expect(c.p).toMatch(/： {2}\d\.\d ○ \d\.\d$/);
    is(c, c.n[0]! < c.n[1]! ? "<" : c.n[0]! > c.n[1]! ? ">" : "=");
  }),
  K14: text((c) => c.draws === (c.n.length === 2 ? 3 : 2), (c) => {
    if (c.n.length === 2) is(c, String(10 * c.n[0]! + c.n[1]!));
    else is(c, String(c.p.startsWith(`${c.n[0]} 元`) ? 10 * c.n[0]! : c.n[0]! / 10));
  }),
  K15: text(2, (c) => {
    expect(c.n[1]).toBe(c.n[0]! + 1);
    is(c, `${c.n[0]} 时 ${5 * c.n[2]!} 分`);
  }),
  K18: text((c) => c.draws === (c.n.length === 1 ? 3 : 4), (c) => is(c, c.n.length === 1 ? `1/${c.n[0]}` : `${c.n[1]}/${c.n[0]}`)),
  K19: text(3, (c) => {
    expect(c.n[1]).toBe(c.n[3]);
    is(c, c.n[0]! < c.n[2]! ? "<" : c.n[0]! > c.n[2]! ? ">" : "=");
  }),
  K20: text(4, (c) => {
    const [a, d, b] = c.n as [number, number, number];
    const v = c.p.includes("+") ? a + b : a - b;
    expect(v).toBeGreaterThan(0);
    expect(v).toBeLessThan(d);
    is(c, `${v}/${d}`);
  }),
  K21: text(1, (c) => is(c, String(c.n[0]! / 10000))),
  K22: text(3, (c) => {
    const unit = c.p.includes("千位") ? 1000 : 100;
    is(c, String(Math.floor((c.n[0]! + unit / 2) / unit) * unit));
  }),
  K25: text((c) => c.draws === (c.n.length === 0 ? 1 : 3), (c) => is(c, String(c.n.length === 0 ? 180 : 180 - c.n[0]! - c.n[1]!))),
  K26: text(2, (c) => is(c, c.p.includes("扩大") ? trimDecimal(c.n[0]! * 10) : trimDecimal(c.n[0]! / 10))),
  K27: text((c) => c.draws === 3 || (c.p.includes("梯形") && c.draws >= 4), (c) => {
    if (c.p.includes("梯形")) {
      const [t, b, h] = c.n as [number, number, number];
      expect(t).toBeLessThan(b);
      is(c, String(((t + b) * h) / 2));
    } else is(c, String(c.p.includes("三角形") ? (c.n[0]! * c.n[1]!) / 2 : c.n[0]! * c.n[1]!));
  }),
  K28: text(2, (c) => {
    expect(c.a).toMatch(/^\d+\.\d\d$/);
    expect(Math.abs(Number(c.a) - c.n[0]! / c.n[1]!)).toBeLessThanOrEqual(0.005 + 1e-9);
  }),
  K29: text(2, (c) => {
    const k = c.n[0]!;
    is(c, c.p.includes("a 元") ? `${k}a` : c.p.includes("比 x") ? `x + ${k}` : `${k}b`);
  }),
  K30: text(3, (c) => {
    const [a, b] = c.n as [number, number];
    is(c, String(c.p.includes("公因数") ? gcd(a, b) : (a * b) / gcd(a, b)));
  }),
  K31: text(3, (c) => {
    is(c, frac(c.n[0]!, c.n[1]!));
    expect(reduced(c.a)).toBe(true);
  }),
  K32: text(4, (c) => {
    const [p, d, q, e] = c.n as [number, number, number, number];
    const m = /^(\d+)\/(\d+) 和 (\d+)\/(\d+)$/.exec(c.a)!;
    const [x, L, y, L2] = m.slice(1).map(Number) as [number, number, number, number];
    expect(L).toBe(L2);
    expect([L % d, L % e, x * d, y * e]).toEqual([0, 0, p * L, q * L]);
    expect(L).toBe((d * e) / gcd(d, e));
  }),
  K33: text(4, (c) => {
    if (c.p.startsWith("把假分数")) {
      const [n, d] = c.n as [number, number];
      is(c, `${Math.floor(n / d)}又${n % d}/${d}`);
    } else {
      const [w, p, d] = c.n as [number, number, number];
      is(c, `${w * d + p}/${d}`);
    }
  }),
  K34: text(2, (c) => is(c, c.n[0]! % c.n[1]! === 0 ? "是" : "不是")),
  K35: text((c) => c.draws === (c.p.startsWith("棱长") ? 2 : 1), (c) => is(c, c.p.startsWith("棱长") ? String(c.n[0]! ** 3) : "1000")),
  K37: text((c) => c.draws === (c.p.includes("/") ? 3 : 2), (c) => {
    if (c.p.includes("/")) {
      const v = (100 * c.n[0]!) / c.n[1]!;
      expect(Number.isInteger(v)).toBe(true);
      is(c, String(v));
    } else if (c.p.includes("写成小数")) is(c, trimDecimal(c.n[0]! / 100));
    else is(c, String(Math.round(c.n[0]! * 100)));
  }),
  K38: text(3, (c) => {
    const [a, b] = c.n as [number, number];
    const g = gcd(a, b);
    is(c, c.p.startsWith("化简比") ? `${a / g} : ${b / g}` : frac(a, b));
  }),
  K39: text(2, (c) => is(c, c.p.includes("周长") ? trimDecimal(2 * 3.14 * c.n[0]!) : trimDecimal(3.14 * c.n[0]! ** 2))),

  T1: text(evenUpTo(400), (c) => {
    const [s, s1, s2] = c.n as [number, number, number];
    const step = s1 - s;
    expect(s2 - s1).toBe(step);
    expect([1, 2, 3, 5, 10]).toContain(step);
    is(c, `${s + 3 * step}、${s + 4 * step}`);
    expect(s + 4 * step).toBeLessThanOrEqual(Number(c.args[0]));
  }),
  T2: text(2, (c) => is(c, String(c.n[1]! - c.n[0]!))),
  T3: text(2, (c) => is(c, `${c.n[0]! + c.n[1]! - 1} 人`)),
  T4: text(2, (c) => {
    const pattern = /「(.+)」/.exec(c.p)![1]!.split("、");
    expect(pattern.length).toBe(c.args[1] ? 3 : 2);
    const k = c.n[0]!;
    expect(k).toBeLessThanOrEqual(Number(c.args[0]));
    is(c, pattern[(k - 1) % pattern.length]!);
  }),
  T5: text(4, (c) => {
    const [sum, diff] = c.n as [number, number];
    const m = /^\S+ (\d+) \S+，\S+ (\d+) \S+$/.exec(c.a)!;
    const [x, y] = [Number(m[1]), Number(m[2])];
    expect([x + y, Math.abs(x - y)]).toEqual([sum, diff]);
    expect(sum).toBeLessThanOrEqual(Number(c.args[0]));
  }),
  T6: text(3, (c) => {
    const [p, k, paid] = c.n as [number, number, number];
    is(c, `一共 ${p * k} 元，找回 ${paid - p * k} 元`);
    expect(paid).toBeGreaterThan(p * k);
  }),
  T7: text(1, (c) => is(c, `${c.n[0]! - 1} 次，${c.n[0]! - 1} 分钟`)),
  T8: text(3, (c) => is(c, `${c.n[0]! * c.n[1]!} 种`)),
  T9: text(2, (c) => {
    const [total, k] = c.n as [number, number];
    const a = total / (k + 1);
    is(c, `梨树 ${a} 棵，桃树 ${a * k} 棵`);
    expect(total).toBeLessThanOrEqual(Number(c.args[0]));
  }),
  T10: text(3, (c) => {
    const [k, d] = c.n as [number, number];
    const a = d / (k - 1);
    is(c, c.p.includes("鸡") ? `鸭 ${a} 只，鸡 ${a * k} 只` : `科技书 ${a} 本，故事书 ${a * k} 本`);
  }),
  T11: text(7, (c) => {
    const m = /^(\S\S)比(\S\S)(.+)，\2比(\S\S)\3。谁(.+)？$/.exec(c.p)!;
    expect(m).not.toBeNull();
    const [p, q, r] = [m[1]!, m[2]!, m[4]!];
    expect(new Set([p, q, r]).size).toBe(3);
    for (const who of [p, q, r]) expect(children).toContain(who);
    is(c, /最(高|重|快)/.test(m[5]!) ? p : r);
  }),
  T12: text(1, (c) => is(c, `${c.n[0]! / 4} 厘米`)),
  T13: text(evenUpTo(400), (c) => {
    const [k, d] = c.n as [number, number];
    const a = d / (k - 1);
    is(c, `小明 ${a} 岁，爸爸 ${a * k} 岁`);
    expect(a * k).toBeGreaterThanOrEqual(20);
  }),
  T14: text(2, (c) => is(c, `${c.n[0]! * (c.n[2]! - 1)} 米`)),
  T15: text(2, (c) => is(c, `${c.n[0]! / c.n[1]!} 米`)),
  T16: text(2, (c) => is(c, `${c.n[1]! * c.n[3]!} 个桃`)),
  T18: text(2, (c) => {
    const [total, legs] = c.n as [number, number];
    const r = (legs - 2 * total) / 2;
    is(c, `鸡 ${total - r} 只，兔 ${r} 只`);
  }),
  T19: text(2, (c) => {
    if (c.p.includes("99")) is(c, String(100 * c.n[0]!));
    else if (c.p.includes("125")) is(c, String(1000 * c.n[1]!));
    else is(c, String(101 * c.n[0]!));
  }),
  T20: text(1, (c) => is(c, ({ 60: "锐角三角形", 90: "直角三角形", 110: "钝角三角形" } as Record<number, string>)[c.n[0]!]!)),
  T21: text(3, (c) => {
    const segments = c.n[0]! / c.n[1]!;
    is(c, `${c.p.includes("两端") ? segments + 1 : segments} 棵`);
  }),
  T22: text(4, (c) => {
    if (c.p.includes("几小时")) is(c, `${c.n[0]! / (c.n[1]! + c.n[2]!)} 小时`);
    else is(c, `${(c.n[0]! + c.n[1]!) * c.n[2]!} 千米`);
  }),
  T23: text(3, (c) => is(c, String((c.n[2]! - c.n[1]!) / c.n[0]!))),
  T25: text(3, (c) => is(c, `${(c.n[0]! * c.n[1]!) / c.n[2]!} 米`)),
  T26: text(2, (c) => is(c, `${frac(c.n[0]! * c.n[1]!, c.n[0]! + c.n[1]!)} 天`)),
  T27: text(2, (c) => is(c, `${c.n[0]! + (c.n[0]! * c.n[1]!) / 100} 元`)),
  T28: text(2, (c) => is(c, `${(100 * c.n[1]!) / c.n[0]!}%`)),
  T29: text(3, (c) => is(c, `${(c.n[0]! * c.n[1]! * c.n[2]!) / 100} 元`)),
  T30: text(2, (c) => is(c, `${(c.n[0]! * c.n[1]!) / 100} 元`)),
  T31: text(2, (c) => {
    const t = "一二三四五".indexOf(/增产(.)成/.exec(c.p)![1]!) + 1;
    expect(t).toBeGreaterThan(0);
    is(c, `${c.n[0]! + (c.n[0]! * t) / 10} 个`);
  }),
  T33: text(3, (c) => is(c, `${(c.n[1]! / c.n[0]!) * c.n[2]!} 千米`)),
};
for (const key of ["K5", "K7", "K9", "K11", "K12", "K16", "K17", "K23", "K24", "K36", "K40", "T17", "T24", "T32"]) checks[key] = fixedCheck(key);

// The calculations whose regex only parses: their results, from the captured parts.
const calcResults: Record<string, (g: string[]) => string> = {
  A8: ([a, op, b]) => (op === "+" ? (Number(a) * 10 + Number(b) * 10) / 10 : (Number(a) * 10 - Number(b) * 10) / 10).toFixed(1),
  A9: ([a, b, op, c]) => String(Number(a) * Number(b) + (op === "+" ? 1 : -1) * Number(c)),
  A10: ([a, op, b, c]) => String((op === "+" ? Number(a) + Number(b) : Number(a) - Number(b)) * Number(c)),
  A11: ([a, op, b]) => String(op === "+" ? Number(a) + Number(b) : Number(a) - Number(b)),
  A15: ([a, op, b]) => String(op === "+" ? Number(a) + Number(b) : Number(a) - Number(b)),
  A19: ([a, op, b]) => String(op === "+" ? Number(a) + Number(b) : Number(a) - Number(b)),
  A24: ([k, op, c, v]) => `x = ${(Number(v) - (op === "+" ? Number(c) : op === "−" ? -Number(c) : 0)) / Number(k)}`,
  A25: ([p, d, op, q, e]) => {
    const [P, Dd, Q, E] = [p, d, q, e].map(Number) as [number, number, number, number];
    return frac(op === "+" ? P * E + Q * Dd : P * E - Q * Dd, Dd * E);
  },
};
const calcShapes: Record<string, RegExp> = {
  A8: /^(\d+\.\d) ([+−]) (\d+\.\d) =$/,
  A9: /^(\d) × (\d) ([+−]) (\d) =$/,
  A10: /^\( (\d+) ([+−]) (\d+) \) × (\d+) =$/,
  A11: /^(\d+) ([+−]) (\d+) =$/,
  A15: /^(\d+) ([+−]) (\d+) =$/,
  A19: /^(\d+) ([+−]) (\d+) =$/,
  A24: /^解方程：(\d+)x(?: ([+−]) (\d+))? = (\d+)$/,
  A25: /^(\d)\/(\d) ([+−]) (\d)\/(\d) =$/,
};

/** The largest number a maker of a grade may show (prompt and answer). */
const gradeMax: Record<number, number> = { 1: 100, 2: 1000, 3: 10000, 4: 10_000_000, 5: 10_000, 6: 200_000 };

function allMakers(): { grade: number; section: BankSection; maker: BankMaker }[] {
  const out: { grade: number; section: BankSection; maker: BankMaker }[] = [];
  for (let grade = 1; grade <= 6; grade++) {
    for (const section of sections) {
      for (const semester of ["up", "down"] as const) for (const maker of bankFor(grade, semester, section)) out.push({ grade, section, maker });
    }
  }
  return out;
}

describe("question banks", () => {
  it("lists every one of the 127 makers, and the whole-year lists have the table's lengths", () => {
    const families = new Set(allMakers().map((m) => m.maker.family));
    expect(Object.keys(bankFamilies).length).toBe(127);
    expect([...families].sort()).toEqual(Object.keys(bankFamilies).sort());
    const yearCounts: Record<number, [number, number, number, number]> = {
      1: [7, 5, 6, 6], 2: [8, 5, 5, 11], 3: [8, 6, 10, 13], 4: [8, 6, 7, 10], 5: [5, 5, 11, 8], 6: [5, 8, 4, 10],
    };
    for (let g = 1; g <= 6; g++) expect(sections.map((s) => bankFor(g, "year", s).length), `grade ${g}`).toEqual(yearCounts[g]);
    // A listing with parameters stays twice; one without is kept at its first place.
    expect(bankFor(1, "year", "think").map((m) => m.id)).toEqual(["T1(20)", "T2(20)", "T3", "T1(100)", "T2(20)", "T4(12, false)"]);
    expect(bankFor(5, "year", "calc").map((m) => m.id)).toEqual(["A22", "A23", "A24", "A20", "A25"]);
  });

  it("every maker over many seeds: the prompt parses, the answer is right, the draws are counted", () => {
    const seen = new Set<string>();
    for (const { grade, maker } of allMakers()) {
      const check = checks[maker.family]!;
      expect(check, maker.family).toBeDefined();
      for (let seed = 1; seed <= 400; seed++) {
        const c = counting(mulberry32(seed * 7919 + grade));
        const it = maker.make(c.next);
        const shape = calcShapes[maker.family];
        if (shape) {
          const m = shape.exec(it.prompt);
          expect(m, it.prompt).not.toBeNull();
          expect(it.answer, it.prompt).toBe(calcResults[maker.family]!(m!.slice(1)));
        }
        check({ p: it.prompt, a: it.answer, n: nums(it.prompt), args: maker.args, draws: c.draws });
        // Texts: the minus sign, never the hyphen, and blanks of two spaces.
        expect(it.prompt, maker.id).not.toMatch(/(?<!\S)-|\d-\d/);
        for (const blank of it.prompt.match(/（[^）]*）/g) ?? []) if (!/[^ ]/.test(blank.slice(1, -1))) expect(blank).toBe("（  ）");
        // No negative numbers before the sixth year's directed numbers.
        if (maker.family !== "K40") expect(it.answer, `${maker.id}: ${it.prompt}`).not.toMatch(/(^|[^\d])-\d/);
        for (const v of [...nums(it.prompt), ...nums(it.answer)]) expect(v, `${maker.id}: ${it.prompt} → ${it.answer}`).toBeLessThanOrEqual(gradeMax[grade]!);
        const bound = maker.args.length > 0 && typeof maker.args[0] === "number" && ["A13", "W1", "W2", "K1", "K2", "T1", "T2"].includes(maker.family) ? maker.args[0] : null;
        if (bound !== null) for (const v of [...nums(it.prompt), ...nums(it.answer)]) expect(v, `${maker.id}: ${it.prompt}`).toBeLessThanOrEqual(bound);
        seen.add(`${maker.family}:${it.prompt}`);
      }
    }
    expect(seen.size).toBeGreaterThan(5000);
  });

  it("the mended makers never give what the grade cannot have", () => {
    const cases: [string, (p: string, a: string) => boolean][] = [
      ["A9", (_p, a) => Number(a) >= 0],
      ["T1(20)", (_p, a) => Math.max(...nums(a)) <= 20],
      ["T13", (_p, a) => Number(/爸爸 (\d+)/.exec(a)![1]) >= 20],
      ["W15", (p) => !p.includes("梯形") || nums(p)[0]! !== nums(p)[1]!],
      ["K27", (p) => !p.includes("梯形") || nums(p)[0]! !== nums(p)[1]!],
    ];
    for (const [id, ok] of cases) {
      const maker = makerFromId(id);
      let mended = 0;
      for (let seed = 1; seed <= 3000; seed++) {
        const c = counting(mulberry32(seed));
        const it = maker.make(c.next);
        expect(ok(it.prompt, it.answer), `${id}: ${it.prompt} → ${it.answer}`).toBe(true);
        if (c.draws > ({ A9: 4, "T1(20)": 2, T13: 2, W15: 4, K27: 4 } as Record<string, number>)[id]!) mended++;
      }
      // Each case really comes up and is drawn again.
      expect(mended, id).toBeGreaterThan(0);
    }
  });

  it("follows the edge cases of the families", () => {
    const grade1Sub = makerFromId("A2(0, 10, 10)");
    let tenMinus = 0;
    for (let seed = 1; seed <= 300; seed++) if (grade1Sub.make(mulberry32(seed)).prompt.startsWith("10 − ")) tenMinus++;
    expect(tenMinus).toBeGreaterThan(270);
    // Streams that never pass fall back after 200 tries.
    expect(makerFromId("A1(0, 10, 0, 10, 10, any)").make(() => 0.999)).toEqual({ prompt: "1 + 1 =", answer: "2" });
    expect(makerFromId("A10(15)").make((() => { const u = [0, 0.99, 0, 0.9]; let i = 0; return () => u[i++ % 4]!; })())).toEqual({ prompt: "( 2 + 3 ) × 2 =", answer: "10" });
    const noCarry = makerFromId("A1(11, 89, 1, 9, 100, no)");
    for (let seed = 1; seed <= 300; seed++) {
      const [a, b] = nums(noCarry.make(mulberry32(seed)).prompt) as [number, number];
      expect((a % 10) + (b % 10)).toBeLessThan(10);
    }
    // K18 with two parts and the second form keeps 2/2; K37's third form gives whole percentages.
    expect(makerFromId("K18").make((() => { const u = [0, 0, 0.9, 0]; let i = 0; return () => u[i++]!; })())).toEqual({
      prompt: "把一个蛋糕平均分成 2 份，取其中的 2 份是这个蛋糕的几分之几？",
      answer: "2/2",
    });
    expect(fractionText(0, 0)).toBe("0");
    expect(fractionText(6, 3)).toBe("2");
    expect(fractionText(4, 6)).toBe("2/3");
    expect(trimDecimal(2 * 3.14 * 5)).toBe("31.4");
    expect(trimDecimal(20)).toBe("20");
    expect(trimDecimal(0.125)).toBe("0.13");
  });

  it("refuses a maker it does not know", () => {
    expect(() => makerFromId("A30")).toThrow(/unknown bank maker/);
    expect(() => makerFromId("Z1")).toThrow(/unknown bank maker/);
    expect(Object.keys(bankTable).length).toBe(6);
  });
});
