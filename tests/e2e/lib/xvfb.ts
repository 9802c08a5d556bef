import { Child } from "./process";

// A private X server: Xvfb picks a free display number itself and reports it on fd 3
// (-displayfd), so parallel runs never collide.
export interface Xvfb {
  display: string;
  stop(): Promise<void>;
}

export async function startXvfb(screen = "1920x1200x24"): Promise<Xvfb> {
  const child = new Child("Xvfb", ["-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"], {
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
  return { display, stop: () => child.stop() };
}
