import fs from "node:fs";

// Process ids below pid (children, grandchildren, ...) with their command names.
export function descendants(pid: number): Map<number, string> {
  const parent = new Map<number, number>();
  const name = new Map<number, string>();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const comm = stat.slice(stat.indexOf("(") + 1, close);
      const ppid = Number(stat.slice(close + 2).split(" ")[1]);
      parent.set(Number(entry), ppid);
      name.set(Number(entry), comm);
    } catch {
      // gone meanwhile
    }
  }
  const out = new Map<number, string>();
  const walk = (p: number) => {
    for (const [child, pp] of parent) {
      if (pp === p && !out.has(child)) {
        out.set(child, name.get(child) ?? "");
        walk(child);
      }
    }
  };
  walk(pid);
  return out;
}
