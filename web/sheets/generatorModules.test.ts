import { describe, expect, it } from "vitest";
import { generatorModulePath, loadGenerator } from "./generatorModules";
import { generators } from "./registry";

describe("generator modules by code", () => {
  it("load every registered generator from its own module, the very object the registry holds", async () => {
    const codes = Object.keys(generators);
    expect(codes.length).toBe(40);
    const withoutModule = codes.filter((code) => !generatorModulePath(code));
    expect(withoutModule).toEqual([]);
    for (const code of codes) expect(await loadGenerator(code)).toBe(generators[code]);
  });

  it("know no module for a code that is not registered", async () => {
    expect(generatorModulePath("no-such-sheet")).toBeNull();
    expect(await loadGenerator("no-such-sheet")).toBeNull();
  });
});
