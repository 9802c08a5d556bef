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

// A process that is not our child, named by its id and start time. An id alone can name another
// process once the first has ended and been reaped: ids wrap at pid_max (32768 on many machines)
// and a full test run goes round several times, so a signal sent by id alone could reach
// another suite's host.
export interface ProcessRef {
  pid: number;
  start: string;
}

function stat(pid: number): { state: string; start: string } | undefined {
  try {
    const s = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = s.slice(s.lastIndexOf(")") + 2).split(" ");
    // after the name: state is field 3 of stat, start time field 22
    return { state: fields[0]!, start: fields[19]! };
  } catch {
    return undefined;
  }
}

export function processRef(pid: number): ProcessRef | undefined {
  const s = stat(pid);
  return s ? { pid, start: s.start } : undefined;
}

// The same process still runs (a zombie has ended).
export function isRunning(ref: ProcessRef): boolean {
  const s = stat(ref.pid);
  return !!s && s.start === ref.start && s.state !== "Z" && s.state !== "X";
}

// Ended, also when it had already gone before it could be named (no ref).
export function hasEnded(ref: ProcessRef | undefined): boolean {
  return !ref || !isRunning(ref);
}

// Signals the process only while it is the one named; false when it has ended.
export function signalProcess(ref: ProcessRef, signal: NodeJS.Signals): boolean {
  if (!isRunning(ref)) return false;
  try {
    process.kill(ref.pid, signal);
    return true;
  } catch {
    return false;
  }
}
