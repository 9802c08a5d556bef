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

/** Every module the bundler would load from this source: its specifiers, and the globs it expands. */
function importsOf(fileName: string, text: string): { specifiers: string[]; globs: string[] } {
  const file = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, false, fileName.endsWith("x") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const specifiers: string[] = [];
  const globs: string[] = [];
  const isImportMeta = (e: ts.Expression, prop: string) =>
    ts.isPropertyAccessExpression(e) && e.name.text === prop && ts.isMetaProperty(e.expression) && e.expression.keywordToken === ts.SyntaxKind.ImportKeyword;
  const visit = (node: ts.Node): void => {
    if ((ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) && node.moduleSpecifier && ts.isStringLiteral(node.moduleSpecifier)) {
      specifiers.push(node.moduleSpecifier.text);
    } else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference) && ts.isStringLiteral(node.moduleReference.expression)) {
      specifiers.push(node.moduleReference.expression.text);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      const [arg] = node.arguments;
      if (arg && ts.isStringLiteralLike(arg)) specifiers.push(arg.text);
    } else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument) && ts.isStringLiteral(node.argument.literal)) {
      specifiers.push(node.argument.literal.text);
    } else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "URL") {
      // new URL("./worker.ts", import.meta.url): a worker entry, bundled from this file
      const [target, base] = node.arguments ?? [];
      if (target && base && ts.isStringLiteralLike(target) && isImportMeta(base, "url")) specifiers.push(target.text);
    } else if (ts.isCallExpression(node) && isImportMeta(node.expression, "glob")) {
      const [arg] = node.arguments;
      const patterns = arg && ts.isArrayLiteralExpression(arg) ? [...arg.elements] : arg ? [arg] : [];
      for (const p of patterns) if (ts.isStringLiteralLike(p)) globs.push(p.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return { specifiers, globs };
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
  /** web-relative file → web-relative files it loads */
  edges: Map<string, Set<string>>;
  /** relative specifiers inside web/ that load no file */
  unresolved: string[];
}

function importGraph(): Graph {
  const files = sourceFiles(webRoot);
  const rel = (p: string) => path.relative(webRoot, p).split(path.sep).join("/");
  const edges = new Map<string, Set<string>>();
  const unresolved: string[] = [];
  for (const file of files) {
    const out = new Set<string>();
    const { specifiers, globs } = importsOf(file, readFileSync(file, "utf8"));
    for (const s of specifiers) {
      if (!s.startsWith("./") && !s.startsWith("../")) continue; // a package
      const target = resolveRelative(file, s);
      const inWeb = !path.relative(webRoot, path.resolve(path.dirname(file), s)).startsWith("..");
      if (target && sourceExt.test(target)) out.add(rel(target));
      else if (!target && inWeb) unresolved.push(`${rel(file)}: ${s}`);
    }
    const wanted = globs.filter((g) => !g.startsWith("!")).map((g) => globRegex(path.posix.join(path.posix.dirname(rel(file)), g)));
    const unwanted = globs.filter((g) => g.startsWith("!")).map((g) => globRegex(path.posix.join(path.posix.dirname(rel(file)), g.slice(1))));
    for (const other of files.map(rel)) if (wanted.some((r) => r.test(other)) && !unwanted.some((r) => r.test(other))) out.add(other);
    edges.set(rel(file), out);
  }
  return { edges, unresolved };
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
  it.each<[string, string, string[], string[]]>([
    ["static imports, type imports and re-exports", `import a from "./a";\nimport type { B } from "../b";\nexport { c } from "./c";\nexport * from "pkg";`, ["./a", "../b", "./c", "pkg"], []],
    ["dynamic imports, lazy or awaited", `const m = () => import("./lazy");\nawait import("../other/x.ts");`, ["./lazy", "../other/x.ts"], []],
    ["worker entries by URL, not other URLs", `new Worker(new URL("./w.ts", import.meta.url));\nnew URL("./x.ts", "http://h/");\nnew URL("/abs")`, ["./w.ts"], []],
    ["module globs with exclusions", `const m = import.meta.glob<Record<string, unknown>>(["../g/*/*.tsx", "!../g/**/*.test.tsx"]);\nimport.meta.glob("./one/*.ts")`, [], ["../g/*/*.tsx", "!../g/**/*.test.tsx", "./one/*.ts"]],
    ["nothing from comments or strings", `// import "./no";\n/* new Worker(new URL("./no.ts", import.meta.url)) */\nconst s = 'import("./no")';`, [], []],
  ])("reads %s", (_name, text, specifiers, globs) => {
    expect(importsOf("probe.tsx", text)).toEqual({ specifiers, globs });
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

  it("resolves every relative import in the page to a file, and knows the roads the bundler takes", () => {
    expect(graph.unresolved).toEqual([]);
    expect(graph.edges.size).toBeGreaterThan(300);
    const from = (f: string) => [...(graph.edges.get(f) ?? [])];
    expect(from("sheets/registry.ts")).toEqual(expect.arrayContaining(["generators/math/arithmetic.tsx", "generators/cognition/peekaboo.tsx", "framework/contract.ts"]));
    // the glob: every module of a group, none of its tests
    const groupModules = readdirSync(path.join(webRoot, "generators"), { withFileTypes: true })
      .filter((d) => d.isDirectory())
      .flatMap((d) => readdirSync(path.join(webRoot, "generators", d.name)).map((f) => `generators/${d.name}/${f}`))
      .filter((f) => f.endsWith(".tsx") && !f.endsWith(".test.tsx"));
    expect(groupModules.length).toBeGreaterThanOrEqual(40);
    expect(from("sheets/generatorModules.ts").filter((f) => f.startsWith("generators/")).sort()).toEqual(groupModules.sort());
    expect(from("sheets/sheetWorker.ts")).toEqual(expect.arrayContaining(["framework/fontFetchWorker.ts", "framework/pictureWorker.ts", "framework/document.ts", "sheets/registry.ts"]));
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
});
