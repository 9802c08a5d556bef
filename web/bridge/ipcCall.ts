// The plugin wrappers' road to the host: window.__MIRELO_IPC__.invoke, looked up at call time
// so a page loaded outside the shell (or a test) can provide or lack it.
export interface IpcOptions {
  headers?: Record<string, string>;
}

interface IpcGlobal {
  invoke(cmd: string, args?: unknown, options?: IpcOptions): Promise<unknown>;
}

function ipc(): IpcGlobal | undefined {
  const g = globalThis as unknown as { window?: { __MIRELO_IPC__?: IpcGlobal }; __MIRELO_IPC__?: IpcGlobal };
  return g.window?.__MIRELO_IPC__ ?? g.__MIRELO_IPC__;
}

// Rejects with the host's error text (a string) like the low-level invoke does.
export function ipcInvoke<T>(cmd: string, args?: unknown, options?: IpcOptions): Promise<T> {
  const door = ipc();
  if (!door) return Promise.reject(`shell bridge unavailable: ${cmd}`);
  return door.invoke(cmd, args, options) as Promise<T>;
}
