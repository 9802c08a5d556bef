// The page's side of the shell: `invoke` over window.__MIRELO_IPC__, `isShell`, and channels for
// progress streams. Both globals are injected by the host into its own page only.
export interface InvokeOptions {
  // Extra headers of the call (raw-body calls carry their parameters here).
  headers?: Record<string, string>;
}

// Arguments: a JSON object, or raw bytes that cross without any encoding.
export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

interface NativeChannel {
  id: number;
  onmessage: (message: unknown) => void;
  toJSON(): string;
  close(): void;
}

interface IpcGlobal {
  invoke(cmd: string, args?: unknown, options?: InvokeOptions): Promise<unknown>;
  channel(onmessage: (message: unknown) => void): NativeChannel;
}

function ipcGlobal(): IpcGlobal | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as { __MIRELO_IPC__?: IpcGlobal }).__MIRELO_IPC__;
}

// True inside the desktop shell.
export function isShell(): boolean {
  if (typeof window === "undefined") return false;
  const w = window as unknown as Record<string, unknown>;
  return w.__MIRELO_IPC__ !== undefined || w.__MIRELO__ !== undefined;
}

// Resolves with the command's JSON answer (an ArrayBuffer for a raw answer), or rejects with
// one error string.
export function invoke<T = unknown>(cmd: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T> {
  const ipc = ipcGlobal();
  if (!ipc) return Promise.reject(`not running in the desktop shell: ${cmd}`);
  return ipc.invoke(cmd, args ?? {}, options).catch((e: unknown) => {
    throw typeof e === "string" ? e : String(e);
  }) as Promise<T>;
}

// A progress stream from the host: put the channel among the arguments (it serialises to its id);
// messages arrive in the order the host sent them.
export class Channel<T = unknown> {
  onmessage: (message: T) => void;
  private readonly inner: NativeChannel | undefined;
  private readonly localId: string;
  private static nextLocal = 1;

  constructor(onmessage?: (message: T) => void) {
    this.onmessage = onmessage ?? (() => {});
    this.inner = ipcGlobal()?.channel((m) => this.onmessage(m as T));
    this.localId = `__CHANNEL__:local-${Channel.nextLocal++}`;
  }

  get id(): string {
    return this.toJSON();
  }

  toJSON(): string {
    return this.inner ? this.inner.toJSON() : this.localId;
  }

  close(): void {
    this.inner?.close();
  }
}
