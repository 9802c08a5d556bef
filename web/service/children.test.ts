// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeFetch, json, type Responder, type SentRequest } from "./testFetch";

const transport = vi.hoisted(() => ({ current: undefined as undefined | ((u: string, i?: RequestInit) => Promise<Response>) }));
vi.mock("./transport", () => ({ loadFetch: () => Promise.resolve(transport.current!) }));

import { birthdayDate, useChildStore } from "./children";
import { createChild, listHistory, listTemplates, parseParamsSnapshot, parseRecommendedParams, updateChild } from "./endpoints";
import type { ChildProfile } from "./records";

let sent: SentRequest[];
function use(responder: Responder) {
  const f = fakeFetch(responder);
  transport.current = f.fn;
  sent = f.sent;
}
const kid = (id: number, extra: Partial<ChildProfile> = {}): ChildProfile => ({
  id,
  name: `c${id}`,
  gender: 0,
  avatar_emoji: "🐰",
  is_default: false,
  ...extra,
});
const store = () => useChildStore.getState();

beforeEach(() => {
  useChildStore.setState({ current: null, list: [], loading: false, loaded: false });
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("child store refresh", () => {
  it.each([
    ["no default: the first", [kid(1), kid(2)], null, 1],
    ["the default one", [kid(1), kid(2, { is_default: true })], null, 2],
    ["the previous current when still listed", [kid(1), kid(2, { is_default: true }), kid(3)], kid(3), 3],
    ["the default when the previous one is gone", [kid(1), kid(2, { is_default: true })], kid(9), 2],
  ])("current child: %s", async (_label, list, prev, expected) => {
    useChildStore.setState({ current: prev });
    use(() => json({ code: 0, data: { list } }));
    await store().refresh();
    expect(store().current?.id).toBe(expected);
    expect(store()).toMatchObject({ loaded: true, loading: false });
    expect(store().list.map((c) => c.id)).toEqual(list.map((c) => c.id));
  });

  it("an empty list or a missing list leaves no current child", async () => {
    use(() => json({ code: 0, data: {} }));
    await store().refresh();
    expect(store()).toMatchObject({ list: [], current: null, loaded: true });
    expect(console.info).toHaveBeenCalledWith("[child] refresh count=0 current_id=none");
  });

  it.each<[string, Responder]>([
    ["a failure code", () => json({ code: 500, msg: "oops" })],
    ["no data", () => json({ code: 0 })],
    ["no answer", () => new Error("down")],
    ["not JSON", () => ({ status: 200, body: "<html>" })],
  ])("%s keeps list and current but marks loaded", async (_l, responder) => {
    useChildStore.setState({ list: [kid(4)], current: kid(4) });
    use(responder);
    await store().refresh();
    expect(store()).toMatchObject({ loaded: true, loading: false });
    expect(store().current?.id).toBe(4);
    expect(store().list).toHaveLength(1);
  });

  it("rows of the wrong shape are dropped or coerced", async () => {
    use(() => json({ code: 0, data: { list: [null, 3, { id: 5, name: { x: 1 }, avatarEmoji: "🐼" }] } }));
    await store().refresh();
    expect(store().list).toEqual([
      { id: 5, name: "", gender: 0, birthday: null, avatar_emoji: "🐼", is_default: false, preferences: "" },
    ]);
  });
});

describe("upsert and remove", () => {
  it("upsert replaces in place or appends; current follows only its own id", () => {
    store().upsert(kid(1));
    expect(store().current?.id).toBe(1);
    store().upsert(kid(2));
    expect(store().list.map((c) => c.id)).toEqual([1, 2]);
    expect(store().current?.id).toBe(1);
    store().upsert(kid(1, { name: "新名字" }));
    expect(store().list.map((c) => c.name)).toEqual(["新名字", "c2"]);
    expect(store().current?.name).toBe("新名字");
    store().upsert(kid(2, { name: "二" }));
    expect(store().current?.name).toBe("新名字");
  });

  it("remove of the current child makes the first remaining one current", () => {
    useChildStore.setState({ list: [kid(1), kid(2), kid(3)], current: kid(2) });
    store().remove(2);
    expect(store().current?.id).toBe(1);
    store().remove(3);
    expect(store().current?.id).toBe(1);
    expect(store().list.map((c) => c.id)).toEqual([1]);
    store().remove(1);
    expect(store().current).toBeNull();
  });

  it("reset clears everything but loading", () => {
    useChildStore.setState({ list: [kid(1)], current: kid(1), loaded: true, loading: true });
    store().reset();
    expect(store()).toMatchObject({ list: [], current: null, loaded: false, loading: true });
  });
});

describe("birthdayDate", () => {
  it.each([
    ["2020-03-04", "2020-03-04"],
    ["2020-03-04T08:00:00Z", "2020-03-04"],
    ["2020-3-4", ""],
    ["", ""],
    [null, ""],
  ])("%s -> %s", (input, expected) => expect(birthdayDate(input)).toBe(expected));
});

describe("endpoint bodies", () => {
  it("createChild leaves out an empty birthday and sends preferences {}", async () => {
    use(() => json({ code: 0 }));
    await createChild({ name: "豆豆", gender: 1, birthday: "", avatar_emoji: "🐰", is_default: true, preferences: "{}" });
    expect(JSON.parse(sent[0].body!)).toEqual({ name: "豆豆", gender: 1, avatar_emoji: "🐰", is_default: true, preferences: "{}" });
    await updateChild({ id: 3, name: "x", gender: 0, birthday: "2021-01-02", avatar_emoji: "🐱" });
    expect(JSON.parse(sent[1].body!)).toEqual({ id: 3, name: "x", gender: 0, birthday: "2021-01-02", avatar_emoji: "🐱" });
  });

  it("list queries", async () => {
    use(() => json({ code: 0 }));
    await listHistory();
    await listHistory({ page: 1, page_size: 5 });
    await listTemplates();
    await listTemplates({ category: "learn" });
    expect(sent.map((r) => r.url.replace(/^.*\/api\/v1\/mirelo/, ""))).toEqual([
      "/history/list?page=1&page_size=20",
      "/history/list?page=1&page_size=5",
      "/template/list",
      "/template/list?category=learn",
    ]);
  });

  it("parsing stored params", () => {
    expect(parseParamsSnapshot("")).toBeUndefined();
    expect(parseParamsSnapshot('{"seed":7}')).toEqual({ seed: 7 });
    expect(parseParamsSnapshot("   ")).toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith("[templateMeta] parse_snapshot_failed", expect.any(SyntaxError));
    expect(parseRecommendedParams("   ")).toBeUndefined();
    expect(parseRecommendedParams("{bad")).toBeUndefined();
    expect(console.warn).toHaveBeenCalledWith("[topic] parse_recommended_params_failed", expect.any(SyntaxError));
    expect(parseRecommendedParams('{"count":3}')).toEqual({ count: 3 });
  });
});
