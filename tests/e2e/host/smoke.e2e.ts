import { afterAll, beforeAll, expect, test } from "vitest";
import { launchHost, type RunningHost } from "../lib/host";

let host: RunningHost;

beforeAll(async () => {
  host = await launchHost();
});

afterAll(async () => {
  await host?.stop();
});

test("the window shows the embedded page", async () => {
  expect(await host.session.title()).toBe("禾页 · ze，vaz");
  expect(await host.session.url()).toMatch(/^mirelo:\/\/localhost\//);
  const r = await host.session.invoke("greet", { name: "小明" });
  expect(r).toEqual({ ok: true, value: expect.stringMatching(/^Hello, 小明!/) });
});
