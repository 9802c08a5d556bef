import { CircleDot, Calculator, GitBranch, ListOrdered, Link2 } from "lucide-react";
import { describe, expect, it } from "vitest";
import type { HistoryEntry } from "../../service/records";
import { templateIcon } from "../templateMeta";
import {
  categoryPage,
  categoryPageIcon,
  childSummary,
  formatFavoriteDate,
  formatHistoryTime,
  groupHistoryByDay,
} from "./listHelpers";

const entry = (id: number, at: Date): HistoryEntry => ({
  id,
  template_code: "arithmetic",
  template_title: "口算练习",
  params: "{}",
  page_count: 1,
  created_at: at.toISOString(),
});

describe("groupHistoryByDay", () => {
  const now = new Date(2026, 2, 10, 15, 30); // Tuesday afternoon, local time
  const midnight = new Date(2026, 2, 10, 0, 0);
  const minus = (ms: number) => new Date(midnight.getTime() - ms);
  const H = 3_600_000;

  it("puts each entry in its day group, groups in order, entries in received order", () => {
    const list = [
      entry(1, new Date(2026, 2, 10, 9, 0)),
      entry(2, midnight),
      entry(3, new Date(2026, 2, 9, 23, 59)), // yesterday 23:59
      entry(4, minus(24 * H)), // yesterday 00:00
      entry(5, minus(24 * H + 60_000)),
      entry(6, minus(144 * H)), // six days before midnight
      entry(7, minus(144 * H + 60_000)), // a minute earlier
      entry(8, new Date(2026, 2, 10, 8, 0)),
    ];
    const groups = groupHistoryByDay(list, now);
    expect(groups.map((g) => [g.label, g.items.map((e) => e.id)])).toEqual([
      ["今天", [1, 2, 8]],
      ["昨天", [3, 4]],
      ["本周", [5, 6]],
      ["更早", [7]],
    ]);
  });

  it("leaves out empty groups; an unreadable time counts as earlier", () => {
    const odd = { ...entry(9, now), created_at: "not a date" };
    expect(groupHistoryByDay([entry(1, minus(3 * H)), odd], now).map((g) => g.label)).toEqual(["昨天", "更早"]);
    expect(groupHistoryByDay([], now)).toEqual([]);
  });
});

describe("formatters", () => {
  it("formats favourite dates and history times in local time", () => {
    expect(formatHistoryTime(new Date(2026, 2, 7, 9, 5).toISOString())).toBe("3.07 09:05");
    expect(formatHistoryTime(new Date(2026, 11, 25, 23, 59).toISOString())).toBe("12.25 23:59");
    expect(formatFavoriteDate(new Date(2026, 2, 7, 9, 5).toISOString())).toBe("3 月 7 日");
  });

  it.each([
    [{ gender: 1, birthday: "2020-05-01T00:00:00Z" }, "男孩 · 生日 2020-05-01"],
    [{ gender: 2, birthday: null }, "女孩"],
    [{ gender: 0, birthday: "2021-01-02" }, "生日 2021-01-02"],
    [{ gender: 0, birthday: "" }, "未填写更多信息"],
  ])("childSummary %j", (child, text) => expect(childSummary(child)).toBe(text));
});

describe("category page icons", () => {
  it.each([
    ["dot", GitBranch, CircleDot],
    ["list-ordered", ListOrdered, Calculator],
    ["link-2", Link2, Calculator],
    ["calculator", Calculator, Calculator],
    ["no-such-icon", Calculator, Calculator],
    [undefined, Calculator, Calculator],
  ])("%s: category page vs elsewhere", (name, onCategory, elsewhere) => {
    expect(categoryPageIcon(name)).toBe(onCategory);
    expect(templateIcon(name)).toBe(elsewhere);
  });

  it("knows the six categories only", () => {
    expect(categoryPage("craft")).toEqual({ title: "手工美劳", subtitle: "涂色 / 折纸 / 素描 / 剪纸" });
    expect(categoryPage("toString")).toBeNull();
    expect(categoryPage("nope")).toBeNull();
  });
});
