import { shuffle, type Rng } from "../../framework/random";
import { gcd } from "./gradeOralPdf";
import { makeSumDiffNumbers, sumDiffTexts } from "./wordSumDiffPdf";
import {
  attributes,
  bankTable,
  children,
  combos,
  fixedQuestions,
  groups,
  itemPairs,
  places,
  storyAdd,
  storyPack,
  storyShare,
  storySub,
  storyTimes,
  timesAsMany,
  unitPrice,
  type BankSection,
} from "./gradeBanksData";

// The graded worksheet's question banks: each maker turns draws of the section's
// stream into one question with its answer. Draw order is part of the sheet: the same
// seed must give the same paper, so draws happen exactly in the order written.

export type { BankSection };
export type Semester = "up" | "down" | "year";

export interface BankItem {
  prompt: string;
  answer: string;
}

export type BankArg = number | string | boolean;

export interface BankMaker {
  /** As the bank table lists it, e.g. "A1(0, 10, 0, 10, 10, any)". */
  id: string;
  family: string;
  args: readonly BankArg[];
  make: (rng: Rng) => BankItem;
}

// ---------------------------------------------------------------------------
// Helpers: one stream value per draw

const int = Math.trunc;
export const R = (rng: Rng, a: number, b: number): number => a + int(rng() * (b - a + 1));
const P = <T>(rng: Rng, list: readonly T[]): T => list[int(rng() * list.length)]!;
const pick = (rng: Rng, n: number): number => int(rng() * n);
const coin = (rng: Rng): boolean => rng() < 0.5;
const lcm = (a: number, b: number): number => (a * b) / gcd(a, b);
const item = (prompt: string, answer: string | number): BankItem => ({ prompt, answer: String(answer) });
const MINUS = "−";
const BLANK = "（  ）";

export function fractionText(n: number, d: number): string {
  if (n === 0) return "0";
  const g = gcd(n, d);
  const dd = d / g;
  return dd === 1 ? String(n / g) : `${n / g}/${dd}`;
}

/** Two decimals, halves up, then trailing zeros and point dropped. */
export function trimDecimal(x: number): string {
  const hundredths = Math.round(x * 100 + 1e-7);
  return String(hundredths / 100);
}

/** Exactly k decimals, halves up. */
export function fixed(x: number, k: number): string {
  const f = 10 ** k;
  return (Math.round(x * f + 1e-7) / f).toFixed(k);
}

export function compareSign(x: number, y: number): string {
  return x < y ? "<" : x > y ? ">" : "=";
}

// ---------------------------------------------------------------------------
// Calculation makers

type Family = (...args: any[]) => (rng: Rng) => BankItem;

const A1: Family = (aMin: number, aMax: number, bMin: number, bMax: number, sumMax: number, carry: string) => (rng) => {
  for (let t = 0; t < 200; t++) {
    const a = R(rng, aMin, aMax);
    const b = R(rng, bMin, bMax);
    if (a + b > sumMax) continue;
    if (carry === "no" && (a % 10) + (b % 10) >= 10) continue;
    return item(`${a} + ${b} =`, a + b);
  }
  return item("1 + 1 =", 2);
};

const A2: Family = (lo: number, hi: number, max: number) => (rng) => {
  for (let t = 0; t < 200; t++) {
    const a = R(rng, lo, hi);
    const b = R(rng, 0, a);
    if (a > max) continue;
    if (t < 120 && !(a % 10 < b % 10)) continue;
    return item(`${a} ${MINUS} ${b} =`, a - b);
  }
  return item(`2 ${MINUS} 1 =`, 1);
};

const A3: Family = (m: number, n: number) => (rng) => {
  const a = R(rng, 2, m);
  const b = R(rng, 2, n);
  return item(`${a} × ${b} =`, a * b);
};

const A4: Family = (m: number, n: number) => (rng) => {
  const a = R(rng, 2, m);
  const b = R(rng, 2, n);
  return item(`${a * b} ÷ ${a} =`, b);
};

const A5: Family = (m: number, n: number) => (rng) => {
  const d = R(rng, 3, m);
  const q = R(rng, 2, n);
  const r = R(rng, 1, d - 1);
  return item(`${d * q + r} ÷ ${d} =`, `${q} … ${r}`);
};

const A6: Family = (k: number) => (rng) => {
  const a = R(rng, 10 ** (k - 1), 10 ** k - 1);
  const b = R(rng, 2, 9);
  return item(`${a} × ${b} =`, a * b);
};

const A7: Family = () => (rng) => {
  const a = R(rng, 11, 99);
  const b = R(rng, 11, 99);
  return item(`${a} × ${b} =`, a * b);
};

const A8: Family = () => (rng) => {
  const add = coin(rng);
  const a = R(rng, 11, 98);
  if (add) {
    const b = R(rng, 11, 98);
    return item(`${fixed(a / 10, 1)} + ${fixed(b / 10, 1)} =`, fixed((a + b) / 10, 1));
  }
  const b = R(rng, 1, a - 1);
  return item(`${fixed(a / 10, 1)} ${MINUS} ${fixed(b / 10, 1)} =`, fixed((a - b) / 10, 1));
};

// A product minus a larger number would be negative in second grade: draw the item again.
const A9: Family = () => (rng) => {
  for (;;) {
    const a = R(rng, 2, 9);
    const b = R(rng, 2, 9);
    const c = R(rng, 1, 9);
    if (coin(rng)) return item(`${a} × ${b} + ${c} =`, a * b + c);
    if (a * b >= c) return item(`${a} × ${b} ${MINUS} ${c} =`, a * b - c);
  }
};

const A10: Family = (m: number) => (rng) => {
  for (let t = 0; t < 200; t++) {
    const a = R(rng, 2, m);
    const b = R(rng, 2, m);
    const c = R(rng, 2, 9);
    const plus = coin(rng);
    if (!plus && a < b) continue;
    return plus ? item(`( ${a} + ${b} ) × ${c} =`, (a + b) * c) : item(`( ${a} ${MINUS} ${b} ) × ${c} =`, (a - b) * c);
  }
  return item("( 2 + 3 ) × 2 =", 10);
};

const A11: Family = () => (rng) => {
  if (coin(rng)) {
    const a = R(rng, 100, 899);
    const b = R(rng, 100, 899);
    return item(`${a} + ${b} =`, a + b);
  }
  const a = R(rng, 200, 999);
  const b = R(rng, 100, a);
  return item(`${a} ${MINUS} ${b} =`, a - b);
};

const A12: Family = () => (rng) => {
  const a = 100 * R(rng, 3, 9);
  const b = R(rng, 101, a - 1);
  return item(`${a} ${MINUS} ${b} =`, a - b);
};

const A13: Family = (m: number) => (rng) => {
  const s = R(rng, 4, m);
  const a = R(rng, 1, s - 1);
  return coin(rng) ? item(`${a} +${BLANK}= ${s}`, s - a) : item(`${BLANK}+ ${a} = ${s}`, s - a);
};

const A14: Family = () => (rng) => {
  const u = R(rng, 0, 8);
  R(rng, 1, 1); // always 1, but the draw is taken
  const a = 10 + u;
  const b = R(rng, 1, 9 - u);
  return item(`${a} + ${b} =`, a + b);
};

const A15: Family = () => (rng) => {
  const a = 10 * R(rng, 2, 8);
  if (coin(rng)) {
    const b = 10 * R(rng, 1, (90 - a) / 10);
    return item(`${a} + ${b} =`, a + b);
  }
  const b = 10 * R(rng, 1, a / 10 - 1);
  return item(`${a} ${MINUS} ${b} =`, a - b);
};

const A16: Family = () => (rng) => {
  const a = R(rng, 100, 999);
  const b = R(rng, 11, 99);
  return item(`${a} × ${b} =`, a * b);
};

const A17: Family = (m: number) => (rng) => {
  const d = R(rng, 11, 49);
  const q = R(rng, 2, m);
  return item(`${d * q} ÷ ${d} =`, q);
};

const A18: Family = () => (rng) => {
  const d = R(rng, 11, 39);
  const q = R(rng, 2, 30);
  const r = R(rng, 1, d - 1);
  return item(`${d * q + r} ÷ ${d} =`, `${q} … ${r}`);
};

const A19: Family = () => (rng) => {
  if (coin(rng)) {
    const a = R(rng, 1000, 8999);
    const b = R(rng, 1000, 8999);
    return item(`${a} + ${b} =`, a + b);
  }
  const a = R(rng, 2000, 9999);
  const b = R(rng, 1000, a);
  return item(`${a} ${MINUS} ${b} =`, a - b);
};

const A20: Family = () => (rng) => {
  switch (pick(rng, 4)) {
    case 0: {
      const i = R(rng, 2, 9);
      return item(`125 × ${i} × 8 =`, 1000 * i);
    }
    case 1: {
      const i = R(rng, 2, 9);
      return item(`25 × ${i} × 4 =`, 100 * i);
    }
    case 2: {
      const i = R(rng, 12, 99);
      return item(`${i} × 99 + ${i} =`, 100 * i);
    }
    default: {
      const t = R(rng, 3, 9);
      return item(`${t} × 102 =`, 102 * t);
    }
  }
};

// Every form succeeds at its first try, so the fallback is never reached.
const A21: Family = () => (rng) => {
  switch (pick(rng, 3)) {
    case 0: {
      const a = R(rng, 2, 9);
      const b = R(rng, 2, 20);
      const c = R(rng, 2, 20);
      return item(`${a} × ( ${b} + ${c} ) =`, a * (b + c));
    }
    case 1: {
      const d = R(rng, 2, 9);
      const q = R(rng, 2, 20);
      const s = R(rng, 1, d * q - 1);
      return item(`( ${d * q - s} + ${s} ) ÷ ${d} =`, q);
    }
    default: {
      const b = R(rng, 2, 9);
      const c = R(rng, 2, 9);
      const a = R(rng, 1, 50);
      const s = R(rng, 0, a + b * c);
      return item(`${a} + ${b} × ${c} ${MINUS} ${s} =`, a + b * c - s);
    }
  }
};

const A22: Family = () => (rng) => {
  const a = R(rng, 11, 98);
  const k = R(rng, 2, 9);
  return item(`${fixed(a / 10, 1)} × ${k} =`, trimDecimal((a * k) / 10));
};

const A23: Family = () => (rng) => {
  const a = R(rng, 11, 98);
  const k = R(rng, 2, 9);
  return item(`${trimDecimal((a * k) / 10)} ÷ ${k} =`, trimDecimal(a / 10));
};

const A24: Family = () => (rng) => {
  const x = R(rng, 2, 12);
  const k = R(rng, 2, 9);
  const form = pick(rng, 3);
  const ans = `x = ${x}`;
  if (form === 0) {
    const c = R(rng, 1, 20);
    return item(`解方程：${k}x + ${c} = ${k * x + c}`, ans);
  }
  if (form === 1) {
    const c = R(rng, 1, k * x - 1);
    return item(`解方程：${k}x ${MINUS} ${c} = ${k * x - c}`, ans);
  }
  return item(`解方程：${k}x = ${k * x}`, ans);
};

const A25: Family = () => (rng) => {
  const d1 = R(rng, 2, 6);
  const d2 = R(rng, 2, 6);
  const p1 = R(rng, 1, d1 - 1);
  const p2 = R(rng, 1, d2 - 1);
  if (coin(rng)) return item(`${p1}/${d1} + ${p2}/${d2} =`, fractionText(p1 * d2 + p2 * d1, d1 * d2));
  const [p, d, q, e] = p1 * d2 < p2 * d1 ? [p2, d2, p1, d1] : [p1, d1, p2, d2];
  return item(`${p}/${d} ${MINUS} ${q}/${e} =`, fractionText(p * e - q * d, d * e));
};

function twoFractions(rng: Rng) {
  const d1 = R(rng, 3, 9);
  const d2 = R(rng, 3, 9);
  const p1 = R(rng, 1, d1 - 1);
  const p2 = R(rng, 1, d2 - 1);
  return { d1, d2, p1, p2 };
}

const A26: Family = () => (rng) => {
  const { d1, d2, p1, p2 } = twoFractions(rng);
  return item(`${p1}/${d1} × ${p2}/${d2} =`, fractionText(p1 * p2, d1 * d2));
};

const A27: Family = () => (rng) => {
  const { d1, d2, p1, p2 } = twoFractions(rng);
  return item(`${p1}/${d1} ÷ ${p2}/${d2} =`, fractionText(p1 * d2, d1 * p2));
};

const A28: Family = () => (rng) => {
  const d = R(rng, 3, 9);
  const p = R(rng, 1, d - 1);
  const k = R(rng, 2, 9);
  return item(`${p}/${d} × ${k} =`, fractionText(p * k, d));
};

const A29: Family = () => (rng) => {
  const x = R(rng, 2, 9);
  const t = R(rng, 2, 9);
  const k = R(rng, 2, 5);
  return item(`解比例：x : ${t} = ${x * k} : ${t * k}`, `x = ${x}`);
};

// ---------------------------------------------------------------------------
// Word-problem makers

const W1: Family = (n: number) => (rng) => {
  const a = R(rng, 2, Math.floor(0.7 * n));
  const b = R(rng, 1, n - a);
  const [start, middle, question, unit] = P(rng, storyAdd);
  return item(`${start} ${a} ${middle} ${b} ${question}`, `${a + b} ${unit}`);
};

const W2: Family = (n: number) => (rng) => {
  const a = R(rng, 5, n);
  const b = R(rng, 1, a - 1);
  const [start, middle, question, unit] = P(rng, storySub);
  return item(`${start} ${a} ${middle} ${b} ${question}`, `${a - b} ${unit}`);
};

const W3: Family = () => (rng) => {
  const a = R(rng, 2, 9);
  const b = R(rng, 2, 9);
  const [start, middle, question, unit] = P(rng, storyTimes);
  return item(`${start} ${b} ${middle} ${a} ${question}`, `${a * b} ${unit}`);
};

const W4: Family = () => (rng) => {
  const k = R(rng, 2, 6);
  const q = R(rng, 2, 9);
  const [thing, unit, verb, container, question] = P(rng, storyShare);
  return item(`${k * q} ${unit}${thing}${verb} ${k} ${container}，${question}`, `${q} ${unit}`);
};

const W5: Family = () => (rng) => {
  const p = R(rng, 3, 6);
  const f = R(rng, 2, 8);
  const r = R(rng, 1, p - 1);
  const [thing, unit, verb, pack] = P(rng, storyPack);
  return item(`有 ${p * f + r} ${unit}${thing}，${verb} ${p} ${unit}，可以装满多少${pack}？还剩多少${unit}？`, `${f} ${pack}，剩 ${r} ${unit}`);
};

const W6: Family = () => (rng) => {
  const a = R(rng, 3, 12);
  const k = R(rng, 2, 5);
  const [first, second, measure, unit] = P(rng, timesAsMany);
  return item(`${first}有 ${a} ${unit}，${second}的${measure}是${first}的 ${k} 倍，${second}有多少${unit}？`, `${a * k} ${unit}`);
};

const W7: Family = () => (rng) => {
  const a = R(rng, 12, 99);
  const k = R(rng, 3, 8);
  const [start, unit, group, asked] = P(rng, groups);
  return item(`${start} ${a} ${unit}，${k} ${group}一共有多少${asked}？`, `${a * k} ${asked}`);
};

const W8: Family = () => (rng) => {
  const l = R(rng, 4, 15);
  const w = R(rng, 3, 12);
  const place = P(rng, places);
  return item(`一块长方形${place}，长 ${l} 米，宽 ${w} 米，它的面积是多少平方米？`, `${l * w} 平方米`);
};

const W9: Family = () => (rng) => {
  const c = R(rng, 2, 9);
  const k = R(rng, 2, 6);
  const m = R(rng, 7, 12);
  const [thing, unit] = P(rng, unitPrice);
  return item(`买 ${k} ${unit}同样的${thing}要 ${c * k} 元，买 ${m} ${unit}要多少元？`, `${c * m} 元（每${unit} ${c} 元）`);
};

const W10: Family = () => (rng) => {
  if (coin(rng)) {
    const [first, second] = P(rng, itemPairs);
    const r = R(rng, 2, 8);
    const s = R(rng, 2, 8);
    return item(`${first} ${r} 角，${second} ${s} 角，买这两样一共要多少角？`, `${r + s} 角`);
  }
  const e = R(rng, 3, 9);
  const t = R(rng, 1, e - 1);
  return item(`小明带了 ${e} 元去买文具，用了 ${t} 元，应找回多少元？`, `${e - t} 元`);
};

const W11: Family = () => (rng) => {
  const w = R(rng, 105, 280);
  const k = R(rng, 12, 28);
  return item(`一箱苹果重 ${w} 千克，${k} 箱一共重多少千克？`, `${w * k} 千克`);
};

const W12: Family = () => (rng) => {
  const p = R(rng, 12, 30);
  const c = R(rng, 8, 30);
  return item(`${p * c} 名学生去春游，每辆车坐 ${p} 人，需要多少辆车？`, `${c} 辆`);
};

const W13: Family = () => (rng) => {
  const a = R(rng, 15, 95);
  const b = R(rng, 12, 80);
  return item(`一支钢笔 ${fixed(a / 10, 1)} 元，一本笔记本 ${fixed(b / 10, 1)} 元，买这两样一共多少元？`, `${trimDecimal((a + b) / 10)} 元`);
};

const W14: Family = () => (rng) => {
  const m = R(rng, 5, 30);
  const d = R(rng, 1, Math.min(4, m - 1));
  return item(`小明三次跳绳的成绩分别是 ${m - d}、${m}、${m + d} 个，平均每次跳多少个？`, `${m} 个`);
};

/** The top base of a trapezoid: drawn again while it equals the bottom one. */
function topBase(rng: Rng, b: number): number {
  for (;;) {
    const t = R(rng, 3, b);
    if (t !== b) return t;
  }
}

const W15: Family = () => (rng) => {
  const b = R(rng, 4, 16);
  const h = 2 * R(rng, 2, 7);
  const form = pick(rng, 3);
  if (form === 0) return item(`一个平行四边形的底是 ${b} 厘米，高是 ${h} 厘米，面积是多少平方厘米？`, `${b * h} 平方厘米`);
  if (form === 1) return item(`一个三角形的底是 ${b} 厘米，高是 ${h} 厘米，面积是多少平方厘米？`, `${(b * h) / 2} 平方厘米`);
  const t = topBase(rng, b);
  return item(`一个梯形的上底 ${t} 厘米、下底 ${b} 厘米、高 ${h} 厘米，面积是多少平方厘米？`, `${((t + b) * h) / 2} 平方厘米`);
};

const W16: Family = () => (rng) => {
  const l = R(rng, 2, 12);
  const w = R(rng, 2, 10);
  const h = R(rng, 2, 8);
  const box = `一个长方体长 ${l} 厘米、宽 ${w} 厘米、高 ${h} 厘米，`;
  if (coin(rng)) return item(`${box}体积是多少立方厘米？`, `${l * w * h} 立方厘米`);
  return item(`${box}表面积是多少平方厘米？`, `${2 * (l * w + w * h + l * h)} 平方厘米`);
};

const W17: Family = () => (rng) => {
  const d1 = R(rng, 2, 6);
  const d2 = R(rng, 2, 6);
  const p1 = R(rng, 1, d1 - 1);
  const p2 = R(rng, 1, d2 - 1);
  return item(`一桶水第一次倒出 ${p1}/${d1} 升，第二次倒出 ${p2}/${d2} 升，两次一共倒出多少升？`, `${fractionText(p1 * d2 + p2 * d1, d1 * d2)} 升`);
};

const W18: Family = () => (rng) => {
  const d = R(rng, 2, 6);
  const p = R(rng, 1, d - 1);
  const t = d * R(rng, 4, 12);
  return item(`果园里有 ${t} 棵果树，其中梨树占 ${p}/${d}，梨树有多少棵？`, `${(t * p) / d} 棵`);
};

const W19: Family = () => (rng) => {
  const a = R(rng, 2, 5);
  let b = R(rng, 2, 5);
  if (b === a) b = a === 5 ? 2 : a + 1;
  const k = R(rng, 2, 9);
  return item(`把 ${(a + b) * k} 个苹果按 ${a} : ${b} 分给两个班，两个班各分到多少个？`, `${a * k} 个、${b * k} 个`);
};

const W20: Family = () => (rng) => {
  const r = R(rng, 2, 10);
  if (coin(rng)) return item(`一个圆形花坛的半径是 ${r} 米，绕它走一圈大约多少米？（π 取 3.14）`, `${trimDecimal(2 * 3.14 * r)} 米`);
  return item(`一个圆形桌面的半径是 ${r} 分米，它的面积是多少平方分米？（π 取 3.14）`, `${trimDecimal(3.14 * r * r)} 平方分米`);
};

const W21: Family = () => (rng) => {
  const p = 10 * R(rng, 5, 40);
  const k = P(rng, [5, 6, 7, 8, 9]);
  return item(`一件衣服原价 ${p} 元，现在打 ${k} 折出售，现价是多少元？`, `${(p * k) / 10} 元`);
};

const W22: Family = () => (rng) => {
  const r = R(rng, 1, 5);
  const h = R(rng, 2, 10);
  return item(`一个圆柱的底面半径是 ${r} 分米，高是 ${h} 分米，体积是多少立方分米？（π 取 3.14）`, `${trimDecimal(3.14 * r * r * h)} 立方分米`);
};

const W23: Family = () => (rng) => {
  const r = R(rng, 1, 5);
  const h = 3 * R(rng, 1, 5);
  return item(`一个圆锥的底面半径是 ${r} 分米，高是 ${h} 分米，体积是多少立方分米？（π 取 3.14）`, `${trimDecimal((3.14 * r * r * h) / 3)} 立方分米`);
};

const W24: Family = () => (rng) => {
  const r = R(rng, 1, 5);
  const h = R(rng, 2, 10);
  return item(`一个圆柱的底面半径是 ${r} 分米，高是 ${h} 分米，表面积是多少平方分米？（π 取 3.14）`, `${trimDecimal(2 * 3.14 * r * (r + h))} 平方分米`);
};

const W25: Family = () => (rng) => {
  const s = P(rng, [1000, 5000, 10000]);
  const c = R(rng, 2, 8);
  return item(`在比例尺 1 : ${s} 的地图上，量得两地相距 ${c} 厘米，两地的实际距离是多少米？`, `${(c * s) / 100} 米`);
};

// ---------------------------------------------------------------------------
// Concept makers

/** One fixed question, its row picked by one draw. */
const fixedMaker = (key: string): Family => () => (rng) => {
  const { prefix, rows } = fixedQuestions[key]!;
  const [prompt, answer] = rows[int(rng() * rows.length)]!;
  return item(prefix + prompt, answer);
};

const K1: Family = (n: number) => (rng) => {
  const a = R(rng, 0, n);
  const b = R(rng, 0, n);
  return item(`在○里填 >、< 或 =：  ${a} ○ ${b}`, compareSign(a, b));
};

const K2: Family = (n: number) => (rng) => {
  const t = R(rng, 0, n - 5);
  return item(`按顺序填空：${t}、${t + 1}、${BLANK}、${t + 3}、${BLANK}`, `${t + 2}、${t + 4}`);
};

const K3: Family = () => (rng) => {
  const a = R(rng, 1, 20);
  return item(`${a} 是单数还是双数？`, a % 2 === 0 ? "双数" : "单数");
};

const K4: Family = () => (rng) => {
  const h = R(rng, 1, 12);
  return item(`钟面上时针指着 ${h}，分针指着 12，现在是几时？`, `${h} 时`);
};

const K6: Family = () => (rng) => {
  const a = R(rng, 1, 9);
  return item(`${a} 米 =${BLANK}厘米`, 100 * a);
};

const K8: Family = () => (rng) => {
  const h = R(rng, 1, 9);
  const t = R(rng, 0, 9);
  const o = R(rng, 0, 9);
  return item(`${h} 个百、${t} 个十、${o} 个一组成的数是${BLANK}`, 100 * h + 10 * t + o);
};

const K10: Family = () => (rng) => {
  if (coin(rng)) {
    const s = R(rng, 3, 12);
    return item(`一个正方形的边长是 ${s} 厘米，它的周长是多少厘米？`, `${4 * s} 厘米`);
  }
  const l = R(rng, 4, 12);
  const w = R(rng, 3, 10);
  return item(`一个长方形长 ${l} 厘米、宽 ${w} 厘米，它的周长是多少厘米？`, `${2 * (l + w)} 厘米`);
};

const K13: Family = () => (rng) => {
  const a = R(rng, 11, 98);
  const b = R(rng, 11, 98);
  return item(`比较大小，在○里填 >、< 或 =：  ${fixed(a / 10, 1)} ○ ${fixed(b / 10, 1)}`, compareSign(a, b));
};

const K14: Family = () => (rng) => {
  const form = pick(rng, 3);
  if (form === 0) {
    const a = R(rng, 1, 9);
    return item(`${a} 元 =${BLANK}角`, 10 * a);
  }
  if (form === 1) {
    const a = 10 * R(rng, 2, 9);
    return item(`${a} 角 =${BLANK}元`, a / 10);
  }
  const y = R(rng, 1, 5);
  const j = R(rng, 1, 9);
  return item(`${y} 元 ${j} 角 =${BLANK}角`, 10 * y + j);
};

const K15: Family = () => (rng) => {
  const h = R(rng, 1, 11);
  const m = R(rng, 1, 11);
  return item(`钟面上时针在 ${h} 和 ${h + 1} 之间，分针指着数字 ${m}，现在是几时几分？`, `${h} 时 ${5 * m} 分`);
};

const K18: Family = () => (rng) => {
  const n = R(rng, 2, 8);
  const thing = P(rng, ["蛋糕", "饼", "正方形", "苹果", "纸条"]);
  const head = `把一个${thing}平均分成 ${n} 份，`;
  if (coin(rng)) return item(`${head}每份是这个${thing}的几分之几？`, `1/${n}`);
  const k = R(rng, 2, Math.max(2, n - 1));
  return item(`${head}取其中的 ${k} 份是这个${thing}的几分之几？`, `${k}/${n}`);
};

const K19: Family = () => (rng) => {
  const d = R(rng, 3, 9);
  const a = R(rng, 1, d - 1);
  const b = R(rng, 1, d - 1);
  return item(`比较大小，在○里填 >、< 或 =：  ${a}/${d} ○ ${b}/${d}`, compareSign(a, b));
};

const K20: Family = () => (rng) => {
  const d = R(rng, 3, 9);
  if (coin(rng)) {
    const a = R(rng, 1, d - 2);
    const b = R(rng, 1, d - a - 1);
    return item(`${a}/${d} + ${b}/${d} =${BLANK}`, `${a + b}/${d}`);
  }
  const a = R(rng, 2, d - 1);
  const b = R(rng, 1, a - 1);
  return item(`${a}/${d} ${MINUS} ${b}/${d} =${BLANK}`, `${a - b}/${d}`);
};

const K21: Family = () => (rng) => {
  const a = R(rng, 15, 980);
  return item(`把 ${10000 * a} 改写成用“万”作单位的数 →${BLANK}万`, a);
};

const K22: Family = () => (rng) => {
  if (coin(rng)) {
    const t = 1000 * R(rng, 11, 98) + R(rng, 1, 999);
    return item(`把 ${t} 精确到千位（四舍五入）→${BLANK}`, Math.round(t / 1000) * 1000);
  }
  const e = 100 * R(rng, 11, 98) + R(rng, 1, 99);
  return item(`把 ${e} 精确到百位（四舍五入）→${BLANK}`, Math.round(e / 100) * 100);
};

const K25: Family = () => (rng) => {
  if (coin(rng)) return item(`三角形的内角和是${BLANK}度`, 180);
  const a = R(rng, 30, 80);
  const b = R(rng, 30, 150 - a);
  return item(`一个三角形的两个角分别是 ${a}° 和 ${b}°，第三个角是${BLANK}度`, 180 - a - b);
};

const K26: Family = () => (rng) => {
  if (coin(rng)) {
    const t = R(rng, 11, 98);
    return item(`把 ${fixed(t / 10, 1)} 扩大到原来的 10 倍是${BLANK}`, trimDecimal(t));
  }
  const e = R(rng, 11, 98);
  return item(`把 ${e} 缩小到原来的 1/10 是${BLANK}`, trimDecimal(e / 10));
};

const K27: Family = () => (rng) => {
  const b = R(rng, 4, 12);
  const h = 2 * R(rng, 2, 6);
  const form = pick(rng, 3);
  if (form === 0) return item(`底 ${b} 厘米、高 ${h} 厘米的平行四边形，面积是${BLANK}平方厘米`, b * h);
  if (form === 1) return item(`底 ${b} 厘米、高 ${h} 厘米的三角形，面积是${BLANK}平方厘米`, (b * h) / 2);
  const t = topBase(rng, b);
  return item(`上底 ${t}、下底 ${b}、高 ${h} 厘米的梯形，面积是${BLANK}平方厘米`, ((t + b) * h) / 2);
};

const K28: Family = () => (rng) => {
  const a = R(rng, 13, 97);
  const b = R(rng, 3, 9);
  return item(`计算 ${a} ÷ ${b}，得数保留两位小数 →${BLANK}`, (Math.round((a * 100) / b) / 100).toFixed(2));
};

const K29: Family = () => (rng) => {
  const k = R(rng, 2, 9);
  const form = pick(rng, 3);
  if (form === 0) return item(`一本书 a 元，买 ${k} 本要${BLANK}元（用含 a 的式子表示）`, `${k}a`);
  if (form === 1) return item(`比 x 多 ${k} 的数是${BLANK}`, `x + ${k}`);
  return item(`一个数是 b，它的 ${k} 倍是${BLANK}`, `${k}b`);
};

const K30: Family = () => (rng) => {
  const a = R(rng, 2, 12);
  const b = R(rng, 2, 12);
  if (coin(rng)) return item(`${a} 和 ${b} 的最大公因数是${BLANK}`, gcd(a, b));
  return item(`${a} 和 ${b} 的最小公倍数是${BLANK}`, lcm(a, b));
};

const K31: Family = () => (rng) => {
  const n = R(rng, 1, 6);
  const d = R(rng, 2, 8);
  const k = R(rng, 2, 5);
  return item(`把 ${n * k}/${d * k} 化成最简分数 →${BLANK}`, fractionText(n * k, d * k));
};

const K32: Family = () => (rng) => {
  const d1 = R(rng, 2, 6);
  const d2 = R(rng, 2, 6);
  const p1 = R(rng, 1, d1 - 1);
  const p2 = R(rng, 1, d2 - 1);
  const L = lcm(d1, d2);
  return item(`把 ${p1}/${d1} 和 ${p2}/${d2} 通分 →${BLANK}`, `${(p1 * L) / d1}/${L} 和 ${(p2 * L) / d2}/${L}`);
};

const K33: Family = () => (rng) => {
  const w = R(rng, 1, 4);
  const d = R(rng, 2, 7);
  const p = R(rng, 1, d - 1);
  const n = w * d + p;
  if (coin(rng)) return item(`把假分数 ${n}/${d} 化成带分数 →${BLANK}`, `${w}又${p}/${d}`);
  return item(`把带分数 ${w}又${p}/${d} 化成假分数 →${BLANK}`, `${n}/${d}`);
};

const K34: Family = () => (rng) => {
  const a = R(rng, 10, 99);
  const k = P(rng, [2, 3, 5]);
  return item(`${a} 是不是 ${k} 的倍数？（是 / 不是）`, a % k === 0 ? "是" : "不是");
};

const K35: Family = () => (rng) => {
  const form = pick(rng, 3);
  if (form === 0) {
    const a = R(rng, 2, 9);
    return item(`棱长 ${a} 厘米的正方体，体积是${BLANK}立方厘米`, a ** 3);
  }
  if (form === 1) return item(`1 立方分米 =${BLANK}立方厘米`, 1000);
  return item(`1 升 =${BLANK}毫升`, 1000);
};

const K37: Family = () => (rng) => {
  const form = pick(rng, 3);
  if (form === 0) {
    const a = R(rng, 1, 99);
    return item(`${fixed(a / 100, 2)} =${BLANK}%`, a);
  }
  if (form === 1) {
    const a = R(rng, 1, 99);
    return item(`${a}% =${BLANK}（写成小数）`, trimDecimal(a / 100));
  }
  const d = P(rng, [2, 4, 5, 10, 20, 25]);
  const p = R(rng, 1, d - 1);
  return item(`${p}/${d} =${BLANK}%`, (100 * p) / d);
};

const K38: Family = () => (rng) => {
  const a = R(rng, 2, 12);
  const b = R(rng, 2, 12);
  if (coin(rng)) {
    const g = gcd(a, b);
    return item(`化简比：${a} : ${b} =${BLANK}`, `${a / g} : ${b / g}`);
  }
  return item(`求比值：${a} : ${b} =${BLANK}`, fractionText(a, b));
};

const K39: Family = () => (rng) => {
  const r = R(rng, 1, 10);
  if (coin(rng)) return item(`半径 ${r} 厘米的圆，周长是${BLANK}厘米（π 取 3.14）`, trimDecimal(2 * 3.14 * r));
  return item(`半径 ${r} 厘米的圆，面积是${BLANK}平方厘米（π 取 3.14）`, trimDecimal(3.14 * r * r));
};

// ---------------------------------------------------------------------------
// Thinking makers

// A sequence that runs past the sheet's range is drawn again (step and start).
const T1: Family = (n: number) => (rng) => {
  for (;;) {
    const step = [1, 2, 3, 5, 10][pick(rng, 5)]!;
    const s = R(rng, 1, Math.max(1, n - 5 * step));
    if (s + 4 * step > n) continue;
    return item(`找规律填空：${s}、${s + step}、${s + 2 * step}、${BLANK}、${BLANK}`, `${s + 3 * step}、${s + 4 * step}`);
  }
};

const T2: Family = (n: number) => (rng) => {
  const t = R(rng, 1, n - 1);
  const a = R(rng, 1, n - t);
  return item(`□ + ${t} = ${a + t}，□ 里应填几？`, a);
};

const T3: Family = () => (rng) => {
  const f = R(rng, 2, 9);
  const b = R(rng, 2, 9);
  return item(`小朋友排成一队，从前数小明是第 ${f} 个，从后数小明是第 ${b} 个。这一队一共有多少人？`, `${f + b - 1} 人`);
};

const patterns3 = [["红", "黄", "蓝"], ["○", "△", "□"], ["苹果", "香蕉", "橘子"]] as const;
const patterns2 = [["红", "黄"], ["○", "●"], ["举手", "拍手"]] as const;

const T4: Family = (n: number, three: boolean) => (rng) => {
  const pattern: readonly string[] = (three ? patterns3 : patterns2)[pick(rng, 3)]!;
  const k = R(rng, Math.max(pattern.length + 1, Math.floor(n / 2)), n);
  return item(`按「${pattern.join("、")}」的顺序不断重复排列，第 ${k} 个是什么？`, pattern[(k - 1) % pattern.length]!);
};

const T5: Family = (n: number) => (rng) => {
  const sc = pick(rng, 12);
  const t = sumDiffTexts(makeSumDiffNumbers(rng, n, sc), true);
  return item(t.question, `${t.aName} ${t.aVal} ${t.unitItem}，${t.bName} ${t.bVal} ${t.unitItem}`);
};

const T6: Family = () => (rng) => {
  const c = R(rng, 2, 8);
  const k = R(rng, 3, 6);
  const p = R(rng, c * k + 1, c * k + 20);
  return item(`一支钢笔 ${c} 元，买 ${k} 支一共要多少元？付 ${p} 元应找回多少元？`, `一共 ${c * k} 元，找回 ${p - c * k} 元`);
};

const T7: Family = () => (rng) => {
  const s = R(rng, 3, 8);
  return item(`把一根绳子剪成 ${s} 段，每剪一次用 1 分钟。一共要剪多少次？用多少分钟？`, `${s - 1} 次，${s - 1} 分钟`);
};

const T8: Family = () => (rng) => {
  const a = R(rng, 2, 4);
  const b = R(rng, 2, 5);
  const [first, second, asked] = P(rng, combos);
  return item(`用 ${a} ${first}和 ${b} ${second}搭配，一共有多少${asked}？`, `${a * b} 种`);
};

const T9: Family = (n: number) => (rng) => {
  const k = R(rng, 2, 4);
  const a = R(rng, 2, Math.floor(n / (k + 1)));
  const b = a * k;
  return item(`果园里梨树和桃树一共 ${a + b} 棵，桃树的棵数是梨树的 ${k} 倍。梨树和桃树各有多少棵？`, `梨树 ${a} 棵，桃树 ${b} 棵`);
};

const T10: Family = (n: number) => (rng) => {
  const k = R(rng, 2, 4);
  const a = R(rng, 2, Math.max(2, Math.floor(n / k)));
  const b = a * k;
  const d = b - a;
  if (pick(rng, 2) === 0) return item(`养鸡场里鸡的只数是鸭的 ${k} 倍，鸡比鸭多 ${d} 只。鸡和鸭各有多少只？`, `鸭 ${a} 只，鸡 ${b} 只`);
  return item(`图书角故事书的本数是科技书的 ${k} 倍，故事书比科技书多 ${d} 本。两种书各有多少本？`, `科技书 ${a} 本，故事书 ${b} 本`);
};

const T11: Family = () => (rng) => {
  const [p, q, r] = shuffle(children, rng);
  const [comparison, most, least] = P(rng, attributes);
  const top = coin(rng);
  return item(`${p}比${q}${comparison}，${q}比${r}${comparison}。谁${top ? most : least}？`, top ? p! : r!);
};

const T12: Family = () => (rng) => {
  const s = R(rng, 4, 15);
  return item(`一个正方形的周长是 ${4 * s} 厘米，它的边长是多少厘米？`, `${s} 厘米`);
};

// A father younger than 20 is no answer for a child: draw both numbers again.
const T13: Family = () => (rng) => {
  for (;;) {
    const k = R(rng, 3, 6);
    const a = R(rng, 3, 9);
    if (a * k < 20) continue;
    return item(`今年爸爸的年龄是小明的 ${k} 倍，爸爸比小明大 ${a * (k - 1)} 岁。小明和爸爸今年各多少岁？`, `小明 ${a} 岁，爸爸 ${a * k} 岁`);
  }
};

const T14: Family = () => (rng) => {
  const g = R(rng, 2, 6);
  const n = R(rng, 4, 9);
  return item(`在一条小路的一旁种树，两端都种，每隔 ${g} 米种 1 棵，一共种了 ${n} 棵。这条小路长多少米？`, `${g * (n - 1)} 米`);
};

const T15: Family = () => (rng) => {
  const l = R(rng, 3, 12);
  const w = R(rng, 3, 9);
  return item(`一个长方形的面积是 ${l * w} 平方米，长是 ${l} 米，宽是多少米？`, `${w} 米`);
};

const T16: Family = () => (rng) => {
  const a = R(rng, 2, 4);
  const b = R(rng, 2, 4);
  return item(`1 个西瓜的重量等于 ${a} 个苹果，1 个苹果的重量等于 ${b} 个桃。1 个西瓜的重量等于多少个桃？`, `${a * b} 个桃`);
};

const T18: Family = () => (rng) => {
  const r = R(rng, 2, 9);
  const c = R(rng, 2, 12);
  return item(`笼子里有鸡和兔共 ${r + c} 只，一共有 ${2 * c + 4 * r} 条腿。鸡和兔各有多少只？`, `鸡 ${c} 只，兔 ${r} 只`);
};

const T19: Family = () => (rng) => {
  const form = pick(rng, 3);
  if (form === 0) {
    const i = R(rng, 13, 88);
    return item(`用简便方法计算：${i} × 99 + ${i}`, 100 * i);
  }
  if (form === 1) {
    const i = R(rng, 3, 9);
    return item(`用简便方法计算：125 × ${i} × 8`, 1000 * i);
  }
  const t = R(rng, 23, 78);
  return item(`用简便方法计算：${t} × 101`, 101 * t);
};

const T20: Family = () => (rng) => {
  const [deg, name] = ([[60, "锐角"], [90, "直角"], [110, "钝角"]] as const)[pick(rng, 3)]!;
  return item(`一个三角形中最大的角是 ${deg}°，这是一个什么三角形？`, `${name}三角形`);
};

const T21: Family = () => (rng) => {
  const g = R(rng, 2, 8);
  const n = R(rng, 4, 12);
  const L = g * n;
  const form = pick(rng, 3);
  if (form === 0) return item(`一条 ${L} 米长的小路，两端都栽树，每隔 ${g} 米栽一棵，一共要栽多少棵？`, `${n + 1} 棵`);
  if (form === 1) return item(`一条 ${L} 米长的小路，只在一端栽树，每隔 ${g} 米栽一棵，一共要栽多少棵？`, `${n} 棵`);
  return item(`在一个周长 ${L} 米的圆形花坛边，每隔 ${g} 米栽一棵，一共要栽多少棵？`, `${n} 棵`);
};

const T22: Family = () => (rng) => {
  const a = R(rng, 40, 70);
  const b = R(rng, 40, 70);
  const h = R(rng, 2, 6);
  if (coin(rng)) return item(`甲、乙两车从相距 ${(a + b) * h} 千米的两地相向开出，甲每小时 ${a} 千米，乙每小时 ${b} 千米，几小时后相遇？`, `${h} 小时`);
  return item(`甲、乙两车从两地相向开出，甲每小时 ${a} 千米，乙每小时 ${b} 千米，${h} 小时后相遇，两地相距多少千米？`, `${(a + b) * h} 千米`);
};

const T23: Family = () => (rng) => {
  const x = R(rng, 5, 20);
  const k = R(rng, 2, 4);
  const c = R(rng, 3, 15);
  return item(`一个数的 ${k} 倍再加上 ${c} 等于 ${k * x + c}，求这个数。（列方程解）`, x);
};

const T25: Family = () => (rng) => {
  const d = R(rng, 2, 6);
  const p = R(rng, 1, d - 1);
  const L = d * R(rng, 3, 9);
  return item(`一根绳子长 ${L} 米，用去了它的 ${p}/${d}，用去了多少米？`, `${(L * p) / d} 米`);
};

const T26: Family = () => (rng) => {
  const a = R(rng, 2, 12);
  const b = R(rng, 2, 12);
  return item(`一项工程，甲队单独做要 ${a} 天，乙队单独做要 ${b} 天，两队合作多少天完成？`, `${fractionText(a * b, a + b)} 天`);
};

const T27: Family = () => (rng) => {
  const c = 10 * R(rng, 5, 50);
  const r = P(rng, [10, 20, 50]);
  return item(`一件商品的进价是 ${c} 元，按 ${r}% 的利润率定价，售价是多少元？`, `${c + (c * r) / 100} 元`);
};

const T28: Family = () => (rng) => {
  const r = P(rng, [10, 20, 25, 40, 50]);
  const t = P(rng, [100, 200, 400]);
  return item(`在 ${t} 克盐水中含盐 ${(t * r) / 100} 克，这杯盐水的含盐率是多少？`, `${r}%`);
};

const T29: Family = () => (rng) => {
  const s = 1000 * R(rng, 1, 20);
  const r = P(rng, [2, 3, 4, 5]);
  const y = R(rng, 1, 3);
  return item(`王阿姨把 ${s} 元存入银行，年利率 ${r}%，存 ${y} 年，到期能得到利息多少元？`, `${(s * r * y) / 100} 元`);
};

const T30: Family = () => (rng) => {
  const s = 1000 * R(rng, 2, 20);
  const r = P(rng, [3, 5, 10, 20]);
  return item(`一家饭店一个月的营业额是 ${s} 元，按 ${r}% 缴纳税款，应缴税多少元？`, `${(s * r) / 100} 元`);
};

const T31: Family = () => (rng) => {
  const a = 10 * R(rng, 2, 20);
  const t = R(rng, 1, 5);
  return item(`某工厂去年生产零件 ${a} 个，今年比去年增产${"一二三四五"[t - 1]}成，今年生产多少个？`, `${a + (a * t) / 10} 个`);
};

const T33: Family = () => (rng) => {
  const v = R(rng, 40, 80);
  const t = R(rng, 2, 5);
  const m = R(rng, 6, 10);
  return item(`一辆汽车 ${t} 小时行驶 ${v * t} 千米，照这样的速度，${m} 小时行驶多少千米？`, `${v * m} 千米`);
};

// ---------------------------------------------------------------------------
// The families by name, and the bank table read into makers

export const bankFamilies: Readonly<Record<string, Family>> = {
  A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17, A18, A19, A20, A21, A22, A23, A24, A25, A26, A27, A28, A29,
  W1, W2, W3, W4, W5, W6, W7, W8, W9, W10, W11, W12, W13, W14, W15, W16, W17, W18, W19, W20, W21, W22, W23, W24, W25,
  K1, K2, K3, K4, K5: fixedMaker("K5"), K6, K7: fixedMaker("K7"), K8, K9: fixedMaker("K9"), K10, K11: fixedMaker("K11"),
  K12: fixedMaker("K12"), K13, K14, K15, K16: fixedMaker("K16"), K17: fixedMaker("K17"), K18, K19, K20, K21, K22,
  K23: fixedMaker("K23"), K24: fixedMaker("K24"), K25, K26, K27, K28, K29, K30, K31, K32, K33, K34, K35, K36: fixedMaker("K36"),
  K37, K38, K39, K40: fixedMaker("K40"),
  T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15, T16, T17: fixedMaker("T17"), T18, T19, T20, T21, T22,
  T23, T24: fixedMaker("T24"), T25, T26, T27, T28, T29, T30, T31, T32: fixedMaker("T32"), T33,
};

function parseArg(text: string): BankArg {
  if (text === "true") return true;
  if (text === "false") return false;
  const n = Number(text);
  return Number.isFinite(n) ? n : text;
}

/** "A1(0, 10, 0, 10, 10, any)" → the maker it names. */
export function makerFromId(id: string): BankMaker {
  const m = /^([AWKT]\d+)(?:\((.*)\))?$/.exec(id.trim());
  const family = m ? bankFamilies[m[1]!] : undefined;
  if (!m || !family) throw new Error(`unknown bank maker: ${id}`);
  const args = m[2] === undefined ? [] : m[2].split(",").map((a) => parseArg(a.trim()));
  return { id: id.trim(), family: m[1]!, args, make: family(...args) };
}

const parsedBanks = new Map<string, readonly BankMaker[]>();

function termList(grade: number, section: BankSection, term: 0 | 1): readonly BankMaker[] {
  const key = `${grade}/${section}/${term}`;
  let list = parsedBanks.get(key);
  if (!list) {
    const row = bankTable[grade]?.[section];
    if (!row) throw new Error(`no bank for grade ${grade} ${section}`);
    list = row[term].split(/,\s*(?![^()]*\))/).map(makerFromId);
    parsedBanks.set(key, list);
  }
  return list;
}

/**
 * The makers of a grade, term and section. For the whole year the first term's list
 * is followed by the second's, where a maker without parameters already listed is left
 * out; makers with parameters stay each time they are listed.
 */
export function bankFor(grade: number, semester: Semester, section: BankSection): readonly BankMaker[] {
  if (semester === "up") return termList(grade, section, 0);
  if (semester === "down") return termList(grade, section, 1);
  const up = termList(grade, section, 0);
  const seen = new Set(up.filter((m) => m.args.length === 0).map((m) => m.family));
  return up.concat(termList(grade, section, 1).filter((m) => m.args.length > 0 || !seen.has(m.family)));
}
