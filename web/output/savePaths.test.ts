import { describe, expect, it } from "vitest";
import { defaultSavePath, folderOf, separatorOf } from "./savePaths";

describe("save path rules", () => {
  it.each([
    ["D:\\Sheets", "/home/u/Downloads", "maze-1.pdf", "D:\\Sheets/maze-1.pdf"],
    ["/home/u/Sheets", "/home/u/Downloads", "a.pdf", "/home/u/Sheets/a.pdf"],
    [null, "/home/u/Downloads", "a.pdf", "/home/u/Downloads/a.pdf"],
    [null, "C:\\Users\\me\\Downloads", "a.pdf", "C:\\Users\\me\\Downloads/a.pdf"],
    [null, null, "a.pdf", "a.pdf"],
    ["", null, "a.pdf", "a.pdf"],
  ])("last=%s download=%s name=%s", (last, download, name, expected) => {
    expect(defaultSavePath(last, download, name)).toBe(expected);
  });

  it.each([
    ["C:\\Users\\me\\Desktop\\a.pdf", "C:\\Users\\me\\Desktop", "\\"],
    ["/home/me/Desktop/a.pdf", "/home/me/Desktop", "/"],
    ["D:\\Sheets/maze-1.pdf", "D:\\Sheets", "/"],
    ["/a.pdf", "", "/"],
    ["a.pdf", "", "\\"],
  ])("the folder of %s is %s", (path, folder, sep) => {
    expect(folderOf(path)).toBe(folder);
    expect(separatorOf(path)).toBe(sep);
  });
});
