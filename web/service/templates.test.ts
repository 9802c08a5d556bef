import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder, type SentRequest } from "./testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("./transport", () => ({ loadFetch: () => Promise.resolve(transport.current!) }));

import type { TemplateRecord } from "./records";
import { categoryColor, search, searchTemplates, useTemplateStore } from "./templates";

let sent: SentRequest[];
function use(responder: Responder) {
  const f = fakeFetch(responder);
  transport.current = f.fn;
  sent = f.sent;
}

let nextId = 1;
function tpl(t: Partial<TemplateRecord>): TemplateRecord {
  return {
    id: nextId++,
    code: "c",
    title: "",
    description: "",
    category: "puzzle",
    tags: [],
    icon: "calculator",
    status: 1,
    sort_order: 0,
    ...t,
  };
}

beforeEach(() => {
  useTemplateStore.setState({ templates: [], loaded: false, loadedAt: 0, loading: false });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("search scoring", () => {
  const maze = tpl({ code: "maze", title: "趣味迷宫", tags: ["迷宫", "专注"], category: "puzzle", sort_order: 2 });
  const tagOnly = tpl({ code: "t", title: "走出去", tags: ["迷宫"], category: "puzzle", sort_order: 1 });
  const descOnly = tpl({ code: "d", title: "连线", description: "像迷宫一样", sort_order: 0 });
  const learn = tpl({ code: "l", title: "口算练习", category: "learn", tags: ["数学"] });

  it("title, tags, category and description add up", () => {
    const hits = searchTemplates([descOnly, tagOnly, maze, learn], "迷宫");
    expect(hits.map((h) => [h.template.code, h.score, h.matchedField])).toEqual([
      ["maze", 5, "title"],
      ["t", 2, "tags"],
      ["d", 1, "description"],
    ]);
  });

  it("finds a category by its Chinese name, never by its key", () => {
    const hits = searchTemplates([learn, maze], "学习");
    expect(hits.map((h) => [h.template.code, h.score, h.matchedField])).toEqual([["l", 2, "category"]]);
    expect(searchTemplates([learn], "learn")).toEqual([]);
  });

  it("is case-insensitive and trims the query", () => {
    const t = tpl({ code: "abc", title: "ABC Cards" });
    expect(searchTemplates([t], "  abc ")[0]?.score).toBe(3);
    expect(searchTemplates([t], "   ")).toEqual([]);
  });

  it("status 0 is never listed, status 2 only with includeWip", () => {
    const wip = tpl({ code: "w", title: "迷宫二", status: 2 });
    const hidden = tpl({ code: "h", title: "迷宫三", status: 0 });
    expect(searchTemplates([wip, hidden], "迷宫").map((h) => h.template.code)).toEqual([]);
    expect(searchTemplates([wip, hidden], "迷宫", { includeWip: true }).map((h) => h.template.code)).toEqual(["w"]);
  });

  it("ties go by sort_order, then store order; a ninth hit is dropped", () => {
    const list = [5, 3, 3, 9, 1, 7, 2, 8, 6, 4].map((o, i) => tpl({ code: `m${i}`, title: "迷宫", sort_order: o }));
    const hits = searchTemplates(list, "迷宫");
    expect(hits).toHaveLength(8);
    expect(hits.map((h) => h.template.code)).toEqual(["m4", "m6", "m1", "m2", "m9", "m0", "m8", "m5"]);
  });

  it("tolerates rows of the wrong shape", () => {
    const odd = { id: 1, code: "x", title: null, tags: "迷宫", category: 7, status: 1 } as unknown as TemplateRecord;
    expect(searchTemplates([odd, maze], "迷宫").map((h) => h.template.code)).toEqual(["maze"]);
  });

  it("search() reads the store", () => {
    useTemplateStore.setState({ templates: [maze, learn] });
    expect(search("口算").map((h) => h.template.code)).toEqual(["l"]);
  });
});

describe("categoryColor", () => {
  it.each([
    ["learn", { bg: "#DBEAFE", fg: "#2563EB" }],
    ["family", { bg: "#FCE7F3", fg: "#DB2777" }],
    ["other", { bg: "#F3F4F6", fg: "#6B7280" }],
    [undefined, { bg: "#F3F4F6", fg: "#6B7280" }],
    ["constructor", { bg: "#F3F4F6", fg: "#6B7280" }],
  ])("%s", (key, colors) => expect(categoryColor(key)).toEqual(colors));
});

describe("catalogue cache", () => {
  const list = [{ id: 1, code: "maze", title: "趣味迷宫", category: "puzzle", tags: [], icon: "x", status: 1, sortOrder: 3 }];

  it.each([
    [4 * 60_000, 1],
    [6 * 60_000, 2],
  ])("a refresh %i ms after the last one makes %i requests in all", async (later, requests) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(1_000_000);
    use(() => json({ code: 0, data: { list } }));
    await useTemplateStore.getState().refresh();
    expect(useTemplateStore.getState()).toMatchObject({ loaded: true, loadedAt: 1_000_000, loading: false });
    expect(useTemplateStore.getState().templates[0]).toMatchObject({ code: "maze", sort_order: 3 });
    vi.setSystemTime(1_000_000 + later);
    await useTemplateStore.getState().refresh();
    expect(sent).toHaveLength(requests);
  });

  it("force always fetches; a call during a running refresh sends nothing and settles with it", async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    use(async () => {
      await gate;
      return json({ code: 0, data: { list } });
    });
    const first = useTemplateStore.getState().refresh();
    let secondSettled = false;
    const second = useTemplateStore.getState().refresh(true).then(() => (secondSettled = true));
    await new Promise((r) => setTimeout(r, 20));
    // still waiting: whoever awaits it next reads the new list, not the empty one before it
    expect(secondSettled).toBe(false);
    expect(sent).toHaveLength(1);
    release();
    await second;
    expect(useTemplateStore.getState()).toMatchObject({ loaded: true, loading: false });
    expect(useTemplateStore.getState().templates.map((t) => t.code)).toEqual(["maze"]);
    await first;
    await useTemplateStore.getState().refresh(true);
    expect(sent).toHaveLength(2);
  });

  it.each<[string, Responder]>([
    ["failure code", () => json({ code: 1, msg: "x" })],
    ["no data", () => json({ code: 0 })],
    ["not JSON", () => ({ status: 200, body: "oops" })],
    ["empty body", () => ({ status: 200, body: "" })],
  ])("%s keeps the previous list", async (_l, responder) => {
    const keep = [tpl({ code: "keep" })];
    useTemplateStore.setState({ templates: keep, loaded: true, loadedAt: 1 });
    use(responder);
    await useTemplateStore.getState().refresh(true);
    expect(useTemplateStore.getState()).toMatchObject({ templates: keep, loaded: true, loading: false });
  });

  it("a list of the wrong shape reads as empty; odd rows are coerced", async () => {
    use(() => json({ code: 0, data: { list: [null, "x", { code: 5, title: ["a"], tags: [1, null], status: "1" }] } }));
    await useTemplateStore.getState().refresh();
    expect(useTemplateStore.getState().templates).toEqual([
      { id: "", code: "5", title: "", description: "", category: "", tags: ["1"], icon: "", status: 1, sort_order: 0 },
    ]);
    use(() => json({ code: 0, data: { list: "nope" } }));
    await useTemplateStore.getState().refresh(true);
    expect(useTemplateStore.getState().templates).toEqual([]);
  });
});
