// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const shell = vi.hoisted(() => ({
  isShell: vi.fn(() => true),
  resolveDirectory: vi.fn<(dir: number) => Promise<string>>(),
  saveDialog: vi.fn<(o: unknown) => Promise<string | null>>(),
  openDialog: vi.fn<(o: unknown) => Promise<string | string[] | null>>(),
  writeFile: vi.fn<(path: string, bytes: Uint8Array) => Promise<void>>(),
}));
vi.mock("./shellOps", () => ({ ...shell, BaseDirectory: { AppCache: 16, Download: 7 } }));

import {
  chooseImageTarget,
  downloadBlob,
  downloadImages,
  fileErrorReason,
  lastSaveDirKey,
  saveImages,
  saveImagesToFolder,
  savePdf,
  savePdfFile,
  savePdfToChosenPath,
  savePdfWithDialog,
} from "./save";

const pdf = new Uint8Array([37, 80, 68, 70]);
const png = (n: number) => new Uint8Array([137, 80, 78, 71, n]);

beforeEach(() => {
  localStorage.clear();
  shell.isShell.mockReturnValue(true);
  shell.resolveDirectory.mockResolvedValue("/home/u/Downloads");
  shell.writeFile.mockResolvedValue(undefined);
});
afterEach(() => {
  vi.clearAllMocks();
  vi.useRealTimers();
});

describe("savePdfWithDialog", () => {
  it("offers the download folder first, writes the chosen path and remembers its folder", async () => {
    shell.saveDialog.mockResolvedValue("/home/u/Sheets/a.pdf");
    await expect(savePdfWithDialog(pdf, "a.pdf")).resolves.toBe(true);
    expect(shell.resolveDirectory).toHaveBeenCalledWith(7);
    expect(shell.saveDialog).toHaveBeenCalledWith({
      defaultPath: "/home/u/Downloads/a.pdf",
      filters: [{ name: "PDF 文档", extensions: ["pdf"] }],
    });
    expect(shell.writeFile).toHaveBeenCalledWith("/home/u/Sheets/a.pdf", pdf);
    expect(localStorage.getItem(lastSaveDirKey)).toBe("/home/u/Sheets");
  });

  it("answers the path it wrote, or null when the dialog was cancelled", async () => {
    shell.saveDialog.mockResolvedValueOnce("/home/u/练习/a b.pdf").mockResolvedValueOnce(null);
    await expect(savePdfToChosenPath(pdf, "a.pdf")).resolves.toBe("/home/u/练习/a b.pdf");
    expect(shell.writeFile).toHaveBeenCalledWith("/home/u/练习/a b.pdf", pdf);
    await expect(savePdfToChosenPath(pdf, "a.pdf")).resolves.toBeNull();
    expect(shell.writeFile).toHaveBeenCalledTimes(1);
  });

  it("starts from the stored folder and stores a backslash folder", async () => {
    localStorage.setItem("mirelo_last_save_dir", "D:\\Sheets");
    shell.saveDialog.mockResolvedValue("C:\\Users\\me\\Desktop\\a.pdf");
    await savePdfWithDialog(pdf, "maze-1.pdf");
    expect(shell.saveDialog.mock.calls[0][0]).toMatchObject({ defaultPath: "D:\\Sheets/maze-1.pdf" });
    expect(localStorage.getItem(lastSaveDirKey)).toBe("C:\\Users\\me\\Desktop");
  });

  it("falls back to the bare name when the download folder cannot be resolved", async () => {
    shell.resolveDirectory.mockRejectedValue("no such folder");
    shell.saveDialog.mockResolvedValue(null);
    await expect(savePdfWithDialog(pdf, "a.pdf")).resolves.toBe(false);
    expect(shell.saveDialog.mock.calls[0][0]).toMatchObject({ defaultPath: "a.pdf" });
    expect(shell.writeFile).not.toHaveBeenCalled();
    expect(localStorage.getItem(lastSaveDirKey)).toBeNull();
  });

  it("rejects when the write fails and keeps the stored folder", async () => {
    localStorage.setItem(lastSaveDirKey, "/old");
    shell.saveDialog.mockResolvedValue("/root/a.pdf");
    shell.writeFile.mockRejectedValue("forbidden path: /root/a.pdf");
    // the parent reads which folder and why; the host's own words stay with the error
    await expect(savePdfWithDialog(pdf, "a.pdf")).rejects.toMatchObject({
      message: "无法保存到「/root」：这个位置不允许保存，请选“下载”“文档”“桌面”里的文件夹",
      cause: "forbidden path: /root/a.pdf",
    });
    expect(localStorage.getItem(lastSaveDirKey)).toBe("/old");
  });
});

describe("saveImagesToFolder", () => {
  it("writes every image in order under numbered names and remembers the folder", async () => {
    shell.openDialog.mockResolvedValue("C:\\Out");
    const images = Array.from({ length: 12 }, (_, i) => png(i));
    await expect(saveImagesToFolder(images, "maze-1")).resolves.toBe("C:\\Out");
    expect(shell.openDialog).toHaveBeenCalledWith({
      directory: true,
      defaultPath: "/home/u/Downloads",
      title: "选择保存位置（共 12 张）",
    });
    const paths = shell.writeFile.mock.calls.map((c) => c[0]);
    expect(paths[0]).toBe("C:\\Out\\maze-1-01.png");
    expect(paths[11]).toBe("C:\\Out\\maze-1-12.png");
    expect(shell.writeFile.mock.calls.map((c) => c[1])).toEqual(images);
    expect(localStorage.getItem(lastSaveDirKey)).toBe("C:\\Out");
  });

  it("saves a single image without a number, starting from the stored folder", async () => {
    localStorage.setItem(lastSaveDirKey, "/home/u/Sheets");
    shell.openDialog.mockResolvedValue("/home/u/Sheets");
    await saveImagesToFolder([png(1)], "b");
    expect(shell.openDialog.mock.calls[0][0]).toMatchObject({ defaultPath: "/home/u/Sheets", title: "选择保存位置（共 1 张）" });
    expect(shell.resolveDirectory).not.toHaveBeenCalled();
    expect(shell.writeFile.mock.calls.map((c) => c[0])).toEqual(["/home/u/Sheets/b.png"]);
  });

  it.each([[null], [["/a", "/b"]]])("a cancelled or ambiguous pick (%j) writes nothing", async (answer) => {
    localStorage.setItem(lastSaveDirKey, "/kept");
    shell.openDialog.mockResolvedValue(answer);
    await expect(saveImagesToFolder([png(1), png(2)], "b")).resolves.toBeNull();
    expect(shell.writeFile).not.toHaveBeenCalled();
    expect(localStorage.getItem(lastSaveDirKey)).toBe("/kept");
  });

  it("keeps the images written before a failure and rejects", async () => {
    shell.openDialog.mockResolvedValue("/out");
    shell.writeFile.mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error("No space left on device (os error 28)"));
    await expect(saveImagesToFolder([png(1), png(2), png(3)], "b")).rejects.toThrow("无法保存到「/out」：磁盘空间不足");
    expect(shell.writeFile).toHaveBeenCalledTimes(2);
  });

  it("saveImages reports a cancelled pick as false", async () => {
    shell.openDialog.mockResolvedValue(null);
    await expect(saveImages([png(1)], "b")).resolves.toBe(false);
    shell.openDialog.mockResolvedValue("/out");
    await expect(saveImages([png(1)], "b")).resolves.toBe(true);
  });
});

// Titles of topics and sheets come from the service; none may lead a write out of the folder.
const hostileTitles = ["../x", "a/b", "C:\\x", "..", "x/../../y", "..\\..\\evil", "/etc/passwd", "  ", "a:b*c?"];

describe("hostile titles", () => {
  it.each([
    ["/home/u/Pictures", "/"],
    ["C:\\Users\\me\\Pictures", "\\"],
  ])("images under any title stay directly inside %s", async (folder, sep) => {
    for (const title of hostileTitles) {
      shell.writeFile.mockClear();
      shell.openDialog.mockResolvedValue(folder);
      await expect(saveImagesToFolder([png(1), png(2)], title)).resolves.toBe(folder);
      expect(shell.writeFile).toHaveBeenCalledTimes(2);
      for (const [path] of shell.writeFile.mock.calls) {
        expect(path.startsWith(folder + sep), `${title} -> ${path}`).toBe(true);
        const name = path.slice(folder.length + 1);
        expect(name, `${title} -> ${path}`).not.toMatch(/[\\/:]/);
        expect(name.replace(/-\d+\.png$/, ""), `${title} -> ${path}`).not.toMatch(/^\.*$/);
      }
    }
  });

  it("offers a PDF under any title inside the download folder", async () => {
    for (const title of hostileTitles) {
      shell.saveDialog.mockResolvedValueOnce(null);
      await savePdfWithDialog(pdf, `${title}.pdf`);
      const offered = (shell.saveDialog.mock.calls.at(-1)![0] as { defaultPath: string }).defaultPath;
      expect(offered.startsWith("/home/u/Downloads/"), `${title} -> ${offered}`).toBe(true);
      expect(offered.slice("/home/u/Downloads/".length), `${title} -> ${offered}`).not.toMatch(/[\\/:]|^\.+$/);
    }
    expect(shell.writeFile).not.toHaveBeenCalled();
  });
});

describe("browser downloads", () => {
  function watchDownloads() {
    const clicks: { name: string; href: string; at: number; inDom: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ name: this.download, href: this.href, at: Date.now(), inDom: document.body.contains(this) });
    });
    let n = 0;
    const created: Blob[] = [];
    URL.createObjectURL = vi.fn((b: Blob) => {
      created.push(b);
      return `blob:test/${++n}`;
    });
    URL.revokeObjectURL = vi.fn();
    return { clicks, created };
  }

  it("downloadBlob clicks a hidden link, removes it and revokes the URL after a second", async () => {
    vi.useFakeTimers();
    const { clicks, created } = watchDownloads();
    downloadBlob(pdf, "a.pdf");
    expect(clicks).toEqual([expect.objectContaining({ name: "a.pdf", href: "blob:test/1", inDom: true })]);
    expect(created[0].type).toBe("application/pdf");
    expect(document.querySelectorAll("a").length).toBe(0);
    vi.advanceTimersByTime(999);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:test/1");
  });

  it("downloadImages starts three PNG downloads 200 ms apart", async () => {
    vi.useFakeTimers({ now: 0 });
    const { clicks, created } = watchDownloads();
    const done = downloadImages([png(1), png(2), png(3)], "b");
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(clicks.map((c) => [c.name, c.at])).toEqual([
      ["b-1.png", 0],
      ["b-2.png", 200],
      ["b-3.png", 400],
    ]);
    expect(created.every((b) => b.type === "image/png")).toBe(true);
  });

  it("savePdf and saveImages download outside the shell", async () => {
    shell.isShell.mockReturnValue(false);
    const { clicks } = watchDownloads();
    await expect(savePdf(pdf, "a.pdf")).resolves.toBe(true);
    await expect(saveImages([png(1)], "b")).resolves.toBe(true);
    expect(clicks.map((c) => c.name)).toEqual(["a.pdf", "b.png"]);
    expect(shell.saveDialog).not.toHaveBeenCalled();
    expect(shell.openDialog).not.toHaveBeenCalled();
  });
});

// One place picks the road: the shell's dialogs, or the browser's downloads.
describe("savePdfFile and chooseImageTarget", () => {
  function watchDownloads() {
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    URL.createObjectURL = vi.fn(() => "blob:test/1");
    URL.revokeObjectURL = vi.fn();
    return names;
  }

  it("in the shell answers the path written, or null when the dialog was cancelled", async () => {
    const downloads = watchDownloads();
    shell.saveDialog.mockResolvedValueOnce("/home/u/练习/a b.pdf").mockResolvedValueOnce(null);
    await expect(savePdfFile(pdf, "a.pdf")).resolves.toEqual({ path: "/home/u/练习/a b.pdf" });
    expect(shell.writeFile).toHaveBeenCalledWith("/home/u/练习/a b.pdf", pdf);
    await expect(savePdfFile(pdf, "a.pdf")).resolves.toBeNull();
    expect(shell.writeFile).toHaveBeenCalledTimes(1);
    expect(downloads).toEqual([]);
  });

  it("in a browser downloads the PDF under its name and answers no path", async () => {
    shell.isShell.mockReturnValue(false);
    const downloads = watchDownloads();
    await expect(savePdfFile(pdf, "口算练习-2026-12-16.pdf")).resolves.toEqual({ path: null });
    expect(downloads).toEqual(["口算练习-2026-12-16.pdf"]);
    expect(shell.saveDialog).not.toHaveBeenCalled();
  });

  it("in the shell asks for the folder before any picture exists, then writes into it reporting each one", async () => {
    shell.openDialog.mockResolvedValue("/out");
    const target = await chooseImageTarget(2);
    expect(shell.openDialog.mock.calls[0][0]).toMatchObject({ directory: true, title: "选择保存位置（共 2 张）" });
    expect(target?.folder).toBe("/out");
    expect(shell.writeFile).not.toHaveBeenCalled();
    const saved: number[][] = [];
    await target!.save([png(1), png(2)], "b", (n, count) => saved.push([n, count]));
    expect(shell.writeFile.mock.calls.map((c) => c[0])).toEqual(["/out/b-1.png", "/out/b-2.png"]);
    expect(saved).toEqual([
      [1, 2],
      [2, 2],
    ]);
    expect(localStorage.getItem(lastSaveDirKey)).toBe("/out");
  });

  it.each([[null], [["/a", "/b"]]])("in the shell a cancelled or ambiguous folder pick (%j) answers no target", async (answer) => {
    shell.openDialog.mockResolvedValue(answer);
    await expect(chooseImageTarget(3)).resolves.toBeNull();
  });

  it("in a browser asks nothing and downloads the pictures", async () => {
    shell.isShell.mockReturnValue(false);
    vi.useFakeTimers();
    const downloads = watchDownloads();
    const target = await chooseImageTarget(2);
    expect(target?.folder).toBeNull();
    expect(shell.openDialog).not.toHaveBeenCalled();
    const onSaved = vi.fn();
    const done = target!.save([png(1), png(2)], "b", onSaved);
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(downloads).toEqual(["b-1.png", "b-2.png"]);
    expect(onSaved).not.toHaveBeenCalled();
    expect(shell.writeFile).not.toHaveBeenCalled();
  });
});

describe("fileErrorReason", () => {
  it.each([
    ["No such file or directory (os error 2)", "文件夹不存在"],
    [new Error("Permission denied (os error 13)"), "没有权限写入"],
    ["forbidden path: /etc/x.png", "这个位置不允许保存，请选“下载”“文档”“桌面”里的文件夹"],
    ["Read-only file system (os error 30)", "这是只读的位置"],
    ["something odd", "写入失败"],
  ])("%j reads %j", (err, reason) => {
    expect(fileErrorReason(err)).toBe(reason);
  });
});
