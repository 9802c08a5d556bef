import { Child } from "./process";

// A private X server: Xvfb picks a free display number itself and reports it on fd 3
// (-displayfd), so parallel runs never collide. -noreset: by default the server resets when its
// last client leaves, and a reset drops every client still in its handshake, so a host that starts
// its successor and then ends (the update's relaunch) could take the new one's connection with it;
// a desktop session, which always has other clients, never resets.
export interface Xvfb {
  display: string;
  pid: number;
  /** What the server printed (its stderr), for failure messages. */
  output(): string;
  stop(): Promise<void>;
}

export async function startXvfb(screen = "1920x1200x24"): Promise<Xvfb> {
  const child = new Child("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const display = await new Promise<string>((resolve, reject) => {
    let text = "";
    const fd3 = child.proc.stdio[3] as NodeJS.ReadableStream;
    fd3.on("data", (d: Buffer) => {
      text += d.toString();
      const m = text.match(/^(\d+)\n/);
      if (m) resolve(`:${m[1]}`);
    });
    child.proc.once("exit", (code) => reject(new Error(`Xvfb exited (${code}): ${child.output}`)));
    setTimeout(() => reject(new Error("Xvfb did not report a display")), 15_000);
  });
  return { display, pid: child.proc.pid ?? 0, output: () => child.output, stop: () => child.stop() };
}
