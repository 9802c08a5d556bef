import { describe, expect, it } from "vitest";
import { ageLabel, topicStats } from "./HomePage";
import type { Topic } from "../service/records";

describe("ageLabel", () => {
  const today = new Date(2026, 5, 7); // 2026-06-07
  it.each([
    ["2020-06-07", "6 岁"],
    ["2020-06-08", "5 岁"],
    ["2020-06-06T10:00:00Z", "6 岁"],
    ["1996-06-07", "30 岁"],
    ["1996-06-06", null],
    ["2026-06-08", null],
    ["2026-01-07", "5 个月"],
    ["2026-06-07", "0 个月"],
    ["", null],
    [null, null],
  ])("%s -> %s", (birthday, label) => expect(ageLabel(birthday, today)).toBe(label));
});

describe("topicStats", () => {
  const topic = (items: Topic["items"]): Topic => ({ slug: "s", title: "t", items });
  it("counts every item as a type and the pages of registered generators", () => {
    const stats = topicStats(
      topic([
        { id: 1, template_code: "arithmetic", recommended_params: '{"pages":3}' },
        { id: 2, template_code: "arithmetic", recommended_params: "" },
        { id: 3, template_code: "no-such-generator", recommended_params: '{"pages":9}' },
        { id: 4, template_code: "arithmetic", recommended_params: "{broken" },
      ]),
    );
    expect(stats.types).toBe(4);
    // 3 + the default page count twice (empty and unreadable params fall back to the defaults)
    const one = topicStats(topic([{ id: 9, template_code: "arithmetic" }])).totalPages;
    expect(one).toBeGreaterThanOrEqual(1);
    expect(stats.totalPages).toBe(3 + 2 * one);
  });

  it("is zero without a topic", () => {
    expect(topicStats(null)).toEqual({ types: 0, totalPages: 0 });
  });
});
