// The framework is the floor every sheet stands on: it imports no sheet, nor the registry and the
// worker above them, and no import circle runs through it. The graph is read from the sources the
// way the bundler follows them: imports, re-exports, dynamic imports, worker URLs and module globs.
import { readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const sourceExt = /\.(ts|tsx|mts|mjs)$/;

/**
 * Every module this source names: its specifiers, the globs it expands, and of the specifiers those
 * the built code still loads (`import type` and `export type` are erased, and so are imports that
 * name only types).
 */
function importsOf(fileName: string, text: string): { specifiers: string[]; globs: string[]; loads: string[]; eager: string[] } {
  const file = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, false, fileName.endsWith("x") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const specifiers: string[] = [];
  const globs: string[] = [];
  const loads: string[] = [];
  // what must be there before the module runs: it goes into the same chunk or one loaded with it
  const eager: string[] = [];
  const erased = (node: ts.ImportDeclaration | ts.ExportDeclaration): boolean => {
    if (ts.isExportDeclaration(node)) return node.isTypeOnly || (!!node.exportClause && ts.isNamedExports(node.exportClause) && node.exportClause.elements.length > 0 && node.exportClause.elements.every((e) => e.isTypeOnly));
    const clause = node.importClause;
    if (!clause) return false; // import "./x": for its effects
    if (clause.isTypeOnly) return true;
    const named = clause.namedBindings;
    return !clause.name && !!named && ts.isNamedImports(named) && named.elements.length > 0 && named.elements.every((e) => e.isTypeOnly);
  };
  const isImportMeta = (e: ts.Expression, prop: string) =>
    ts.isPropertyAccessExpression(e) && e.name.text === prop && ts.isMetaProperty(e.expression) && e.expression.keywordToken === ts.SyntaxKind.ImportKeyword;
  const visit = (node: ts.Node): void => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      specifiers.push(node.moduleSpecifier.text);
      if (!erased(node)) loads.push(node.moduleSpecifier.text), eager.push(node.moduleSpecifier.text);
    } else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference) && ts.isStringLiteral(node.moduleReference.expression)) {
      specifiers.push(node.moduleReference.expression.text);
      if (!node.isTypeOnly) loads.push(node.moduleReference.expression.text), eager.push(node.moduleReference.expression.text);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      const [arg] = node.arguments;
      if (arg && ts.isStringLiteralLike(arg)) specifiers.push(arg.text), loads.push(arg.text);
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      specifiers.push(node.argument.literal.text);
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "URL") {
      // new URL("./worker.ts", import.meta.url): a worker entry, bundled from this file
      const [target, base] = node.arguments ?? [];
      if (target && base && ts.isStringLiteralLike(target) && isImportMeta(base, "url")) specifiers.push(target.text), loads.push(target.text);
    } else if (ts.isCallExpression(node) && isImportMeta(node.expression, "glob")) {
      const [arg] = node.arguments;
      const patterns = arg && ts.isArrayLiteralExpression(arg) ? [...arg.elements] : arg ? [arg] : [];
      for (const p of patterns) if (ts.isStringLiteralLike(p)) globs.push(p.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return { specifiers, globs, loads, eager };
}

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    if (e.isDirectory()) return e.name === "dist" || e.name === "node_modules" ? [] : sourceFiles(full);
    return sourceExt.test(e.name) ? [full] : [];
  });
}

const isFile = (p: string) => {
  try {
    return statSync(p).isFile();
  } catch {
    return false;
  }
};

/** The file a relative specifier loads, as the bundler resolves it; null when none. */
function resolveRelative(from: string, specifier: string): string | null {
  const base = path.resolve(path.dirname(from), specifier.replace(/\?.*$/, ""));
  const candidates = [base, ...[".ts", ".tsx", ".mts", ".mjs", ".js"].map((x) => base + x), ...["index.ts", "index.tsx"].map((x) => path.join(base, x))];
  return candidates.find(isFile) ?? null;
}

function globRegex(pattern: string): RegExp {
  const parts = pattern.split("/");
  const body = parts
    .map((part, i) => {
      if (part === "**") return i === parts.length - 1 ? ".*" : "(?:[^/]+/)*";
      return part.replace(/[.+^${}()|[\]\\]/g, "\\$&").replace(/\*/g, "[^/]*") + (i === parts.length - 1 ? "" : "/");
    })
    .join("");
  return new RegExp(`^${body}$`);
}

interface Graph {
  /** web-relative file → web-relative files it names, types included */
  edges: Map<string, Set<string>>;
  /** web-relative file → what its built code loads: web-relative files, and packages as `package:<name>` */
  loads: Map<string, Set<string>>;
  /** the same, of its static imports only: what is loaded before the file runs */
  eager: Map<string, Set<string>>;
  /** relative specifiers inside web/ that load no file */
  unresolved: string[];
}

function importGraph(): Graph {
  const files = sourceFiles(webRoot);
  const rel = (p: string) => path.relative(webRoot, p).split(path.sep).join("/");
  const edges = new Map<string, Set<string>>();
  const loads = new Map<string, Set<string>>();
  const eager = new Map<string, Set<string>>();
  const unresolved: string[] = [];
  for (const file of files) {
    const out = new Set<string>();
    const loaded = new Set<string>();
    const early = new Set<string>();
    const { specifiers, globs, loads: loadedSpecifiers, eager: eagerSpecifiers } = importsOf(file, readFileSync(file, "utf8"));
    for (const s of specifiers) {
      if (!s.startsWith("./") && !s.startsWith("../")) {
        if (loadedSpecifiers.includes(s)) loaded.add(`package:${packageName(s)}`);
        if (eagerSpecifiers.includes(s)) early.add(`package:${packageName(s)}`);
        continue;
      }
      const target = resolveRelative(file, s);
      const inWeb = !path.relative(webRoot, path.resolve(path.dirname(file), s)).startsWith("..");
      if (target && sourceExt.test(target)) {
        out.add(rel(target));
        if (loadedSpecifiers.includes(s)) loaded.add(rel(target));
        if (eagerSpecifiers.includes(s)) early.add(rel(target));
      } else if (!target && inWeb) unresolved.push(`${rel(file)}: ${s}`);
    }
    const wanted = globs.filter((g) => !g.startsWith("!")).map((g) => globRegex(path.posix.join(path.posix.dirname(rel(file)), g)));
    const unwanted = globs.filter((g) => g.startsWith("!")).map((g) => globRegex(path.posix.join(path.posix.dirname(rel(file)), g.slice(1))));
    for (const other of files.map(rel)) if (wanted.some((r) => r.test(other)) && !unwanted.some((r) => r.test(other))) out.add(other), loaded.add(other);
    edges.set(rel(file), out);
    loads.set(rel(file), loaded);
    eager.set(rel(file), early);
  }
  return { edges, loads, eager, unresolved };
}

/** "react" of "react/jsx-runtime", "@pdf-lib/fontkit" of itself. */
function packageName(specifier: string): string {
  const parts = specifier.split("/");
  return (specifier.startsWith("@") ? parts.slice(0, 2) : parts.slice(0, 1)).join("/");
}

/** React itself, and every installed package that needs it (its dependencies or peers name react). */
function reactBound(pkg: string): boolean {
  if (pkg === "react" || pkg === "react-dom") return true;
  try {
    const manifest = JSON.parse(readFileSync(path.join(webRoot, "..", "node_modules", pkg, "package.json"), "utf8")) as Record<string, Record<string, string> | undefined>;
    return ["dependencies", "peerDependencies"].some((k) => Object.keys(manifest[k] ?? {}).includes("react"));
  } catch {
    return false;
  }
}

/** What a document's code must not load: a page component (.tsx) or a React package. */
const uiNode = (n: string) => n.endsWith(".tsx") || (n.startsWith("package:") && reactBound(n.slice("package:".length)));

/**
 * The UI the graph loads from `starts`, each with one shortest way to it, e.g.
 * "sheets/sheetWorker.ts → sheets/registry.ts → generators/math/arithmetic.tsx". `skip` leaves out edges.
 */
function uiReached(loads: Map<string, Set<string>>, starts: readonly string[], skip: (from: string, to: string) => boolean = () => false): string[] {
  return reached(loads, starts, uiNode, skip);
}

/** Like uiReached, for any kind of node. */
function reached(loads: Map<string, Set<string>>, starts: readonly string[], isTarget: (n: string) => boolean, skip: (from: string, to: string) => boolean = () => false): string[] {
  const cameFrom = new Map<string, string | null>(starts.map((s) => [s, null]));
  const queue = [...starts];
  const found: string[] = [];
  while (queue.length > 0) {
    const v = queue.shift()!;
    if (isTarget(v)) {
      const way = [v];
      for (let u = cameFrom.get(v); u; u = cameFrom.get(u)) way.unshift(u);
      found.push(way.join(" → "));
      continue; // one way to a component is enough: what lies behind it is the same fault
    }
    for (const w of loads.get(v) ?? []) {
      if (cameFrom.has(w) || skip(v, w)) continue;
      cameFrom.set(w, v);
      queue.push(w);
    }
  }
  return found;
}

/** Circles of the graph (strongly connected parts of more than one file, or a file importing itself). */
function circles(edges: Map<string, Set<string>>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  const strong = (v: string): void => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    onStack.add(v);
    for (const w of edges.get(v) ?? []) {
      if (!index.has(w)) {
        strong(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) !== index.get(v)) return;
    const part: string[] = [];
    for (let w = stack.pop()!; ; w = stack.pop()!) {
      onStack.delete(w);
      part.push(w);
      if (w === v) break;
    }
    if (part.length > 1 || edges.get(v)?.has(v)) found.push(part.sort());
  };
  for (const v of edges.keys()) if (!index.has(v)) strong(v);
  return found;
}

/** One shortest way round from `start` back to itself, inside its circle. */
function wayRound(edges: Map<string, Set<string>>, start: string, within: Set<string>): string[] {
  const cameFrom = new Map<string, string>();
  const queue = [start];
  while (queue.length > 0) {
    const v = queue.shift()!;
    for (const w of edges.get(v) ?? []) {
      if (!within.has(w)) continue;
      if (w === start) {
        const way = [start];
        for (let u = v; u !== start; u = cameFrom.get(u)!) way.splice(1, 0, u);
        return [...way, start];
      }
      if (!cameFrom.has(w)) {
        cameFrom.set(w, v);
        queue.push(w);
      }
    }
  }
  return [start];
}

const inFramework = (f: string) => f.startsWith("framework/");

describe("the import graph of the page", () => {
  it.each<[string, string, string[], string[], string[], string[]]>([
    ["static imports, type imports and re-exports", `import a from "./a";\nimport type { B } from "../b";\nexport { c } from "./c";\nexport * from "pkg";`, ["./a", "../b", "./c", "pkg"], [], ["./a", "./c", "pkg"], ["./a", "./c", "pkg"]],
    ["dynamic imports, lazy or awaited", `const m = () => import("./lazy");\nawait import("../other/x.ts");`, ["./lazy", "../other/x.ts"], [], ["./lazy", "../other/x.ts"], []],
    ["worker entries by URL, not other URLs", `new Worker(new URL("./w.ts", import.meta.url));\nnew URL("./x.ts", "http://h/");\nnew URL("/abs")`, ["./w.ts"], [], ["./w.ts"], []],
    ["module globs with exclusions", `const m = import.meta.glob<Record<string, unknown>>(["../g/*/*.tsx", "!../g/**/*.test.tsx"]);\nimport.meta.glob("./one/*.ts")`, [], ["../g/*/*.tsx", "!../g/**/*.test.tsx", "./one/*.ts"], [], []],
    ["nothing from comments or strings", `// import "./no";\n/* new Worker(new URL("./no.ts", import.meta.url)) */\nconst s = 'import("./no")';`, [], [], [], []],
    [
      "what only types take as erased, a value beside a type as loaded",
      `import { type A, type B } from "./types";\nimport { c, type D } from "./mixed";\nexport type { E } from "./e";\nexport { type F, g } from "./g";\nlet x: import("./t").T;\nimport "./effects";`,
      ["./types", "./mixed", "./e", "./g", "./t", "./effects"],
      [],
      ["./mixed", "./g", "./effects"],
      ["./mixed", "./g", "./effects"],
    ],
  ])("reads %s", (_name, text, specifiers, globs, loads, eager) => {
    expect(importsOf("probe.tsx", text)).toEqual({ specifiers, globs, loads, eager });
  });

  it.each<[string, string, boolean]>([
    ["../generators/*/*.tsx", "generators/math/arithmetic.tsx", true],
    ["../generators/*/*.tsx", "generators/math/deep/arithmetic.tsx", false],
    ["../generators/*/*.tsx", "generators/panelHost.ts", false],
    ["../generators/**/*.test.tsx", "generators/math/arithmetic.test.tsx", true],
    ["../generators/**/*.test.tsx", "generators/a.test.tsx", true],
    ["../generators/**/*.test.tsx", "generators/math/arithmetic.tsx", false],
  ])("matches the glob %s against %s: %s", (glob, file, matches) => {
    expect(globRegex(path.posix.join("sheets", glob)).test(file)).toBe(matches);
  });

  const graph = importGraph();
  const groupFiles = readdirSync(path.join(webRoot, "generators"), { withFileTypes: true })
    .filter((d) => d.isDirectory())
    .flatMap((d) => readdirSync(path.join(webRoot, "generators", d.name)).map((f) => `generators/${d.name}/${f}`));
  const builderModules = groupFiles.filter((f) => f.endsWith("Pdf.ts"));

  it("resolves every relative import in the page to a file, and knows the roads the bundler takes", () => {
    expect(graph.unresolved).toEqual([]);
    expect(graph.edges.size).toBeGreaterThan(300);
    const from = (f: string) => [...(graph.edges.get(f) ?? [])];
    expect(from("sheets/registry.ts")).toEqual(expect.arrayContaining(["generators/math/arithmetic.tsx", "generators/cognition/peekaboo.tsx", "framework/contract.ts"]));
    // the glob: every builder module of a group, and nothing else of it
    expect(builderModules.length).toBe(40);
    expect(from("sheets/generatorModules.ts").filter((f) => f.startsWith("generators/")).sort()).toEqual([...builderModules].sort());
    expect(from("sheets/sheetWorker.ts")).toEqual(expect.arrayContaining(["framework/fontFetchWorker.ts", "framework/pictureWorker.ts", "framework/document.ts", "sheets/generatorModules.ts"]));
    expect(from("sheets/sheetWorkerStart.ts")).toContain("sheets/sheetWorker.ts");
  });

  it("has no file of web/framework import from web/generators or web/sheets", () => {
    const upward = [...graph.edges]
      .filter(([file]) => inFramework(file))
      .flatMap(([file, to]) => [...to].filter((t) => t.startsWith("generators/") || t.startsWith("sheets/")).map((t) => `${file} → ${t}`));
    expect(upward).toEqual([]);
  });

  it("has no import circle through a file of web/framework", () => {
    const through = circles(graph.edges)
      .filter((part) => part.some(inFramework))
      .map((part) => `${part.length} files: ${wayRound(graph.edges, part.find(inFramework)!, new Set(part)).join(" → ")}`);
    expect(through).toEqual([]);
  });

  it.each<[string, string, boolean]>([
    ["a page component", "generators/math/arithmetic.tsx", true],
    ["React", "package:react", true],
    ["React's DOM", "package:react-dom", true],
    ["the icons, made of React components", "package:lucide-react", true],
    ["the router, which needs React", "package:react-router", true],
    ["a document module", "generators/math/arithmeticPdf.ts", false],
    ["the PDF writer", "package:pdf-lib", false],
    ["the class-name joiner", "package:clsx", false],
  ])("counts %s (%s) as UI: %s", (_name, node, ui) => {
    expect(uiNode(node)).toBe(ui);
  });

  it("finds the way to UI, and none where the edges to it are skipped", () => {
    const loads = new Map([
      ["a.ts", new Set(["b.ts", "c.ts"])],
      ["b.ts", new Set(["d.tsx"])],
      ["c.ts", new Set(["package:pdf-lib"])],
      ["d.tsx", new Set(["package:react"])],
    ]);
    expect(uiReached(loads, ["a.ts"])).toEqual(["a.ts → b.ts → d.tsx"]);
    expect(uiReached(loads, ["a.ts"], (from, to) => from === "b.ts" && to === "d.tsx")).toEqual([]);
  });
});

// The document worker builds one sheet from its builder module alone: that module stands on the
// framework, never on a panel, a preview or React, and neither does anything the worker loads
// for every sheet.
describe("the document worker's graph", () => {
  const graph = importGraph();
  const registryText = readFileSync(path.join(webRoot, "sheets/registry.ts"), "utf8");
  const codes = [...registryText.matchAll(/\{ code: "([a-z0-9-]+)", title:/g)].map((m) => m[1]!);
  const camel = (code: string) => code.replace(/-([a-z0-9])/g, (_, c: string) => c.toUpperCase());
  const files = [...graph.edges.keys()];
  const recordOf = (code: string) => files.filter((f) => new RegExp(`^generators/[^/]+/${camel(code)}\\.tsx$`).test(f));
  const builderOf = (code: string) => files.find((f) => new RegExp(`^generators/[^/]+/${camel(code)}Pdf\\.ts$`).test(f)) ?? null;
  const builderModules = files.filter((f) => /^generators\/.+Pdf\.ts$/.test(f));

  it("knows the forty sheets, each with one record and one builder module", () => {
    expect(codes.length).toBe(40);
    expect(codes.filter((c) => recordOf(c).length !== 1)).toEqual([]);
    expect(codes.filter((c) => !builderOf(c))).toEqual([]);
    // every builder module belongs to a sheet, and the worker's glob offers each one
    expect(builderModules.filter((f) => !codes.some((c) => builderOf(c) === f))).toEqual([]);
    expect(builderModules.length).toBe(40);
    expect([...graph.loads.get("sheets/generatorModules.ts")!].filter((f) => f.endsWith("Pdf.ts")).sort()).toEqual([...builderModules].sort());
  });

  it("has no builder module load a component or React, through static or dynamic imports", () => {
    expect(builderModules.flatMap((f) => uiReached(graph.loads, [f]))).toEqual([]);
  });

  it("loads no component or React for every sheet: the worker, its workers and every builder module", () => {
    expect(uiReached(graph.loads, ["sheets/sheetWorker.ts"])).toEqual([]);
  });

  it.each(codes)("loads no component or React for a document of %s", (code) => {
    const builder = builderOf(code);
    expect(builder).not.toBeNull();
    expect(uiReached(graph.loads, ["sheets/sheetWorker.ts", builder!])).toEqual([]);
  });
});

// Every start shows the sign-in page or the home page first; what only a sheet, a document or
// another page needs is loaded when it is first shown, so the page's first load stays small.
describe("the page's first load", () => {
  const graph = importGraph();
  const heavy = (n: string) =>
    n.startsWith("generators/") ||
    n === "sheets/registry.ts" ||
    n === "framework/document.ts" ||
    n === "shell/HomePage.tsx" ||
    n === "output/GeneratorDrawer.tsx" ||
    ["pdf-lib", "@pdf-lib/fontkit", "fontkit", "pako", "pdfjs-dist"].some((p) => n === `package:${p}`);

  it("loads no sheet, no document code and no signed-in page before the entry runs", () => {
    expect(reached(graph.eager, ["main.tsx"], heavy)).toEqual([]);
  });

  it("still reaches them all once they are asked for", () => {
    const later = reached(graph.loads, ["main.tsx"], heavy);
    for (const way of ["shell/HomePage.tsx", "sheets/registry.ts", "framework/document.ts", "package:pdf-lib"]) {
      expect(later.some((w) => w.endsWith(way))).toBe(true);
    }
  });
});
