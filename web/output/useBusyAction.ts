// One drawer action at a time: the button that started it reads "处理中…", a second click starts
// nothing, and a picture export shows how far it has come.
import { useRef, useState } from "react";

// Which button started the running action; only that one reads "处理中…".
export type BusyButton = "export" | "answer-export" | "print" | "answer-print";

export function useBusyAction() {
  const [busyButton, setBusyButton] = useState<BusyButton | null>(null);
  // How far a picture export has come, shown on its button.
  const [progress, setProgress] = useState<string | null>(null);
  // The state above reaches the page a render later; this stops a second click at once.
  const running = useRef(false);

  const start = async (button: BusyButton, work: (setProgress: (text: string) => void) => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusyButton(button);
    try {
      await work(setProgress);
    } finally {
      running.current = false;
      setBusyButton(null);
      setProgress(null);
    }
  };
  return { busyButton, busy: busyButton !== null, progress, start };
}
