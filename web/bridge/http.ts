// The shell fetch: a `fetch` over the host's HTTP client ("plugin:http|…"), so service calls
// are not bound by the web view's cross-origin rules. The host checks every URL against its
// scope; the body streams in chunks.
import { ipcInvoke } from "./ipcCall";

export interface FetchHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

// Statuses that carry no body.
const NULL_BODY = new Set([101, 103, 204, 205, 304]);

function abortError(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

async function bodyBytes(body: BodyInit | null | undefined, headers: Headers): Promise<number[] | null> {
  if (body === null || body === undefined) return null;
  let bytes: Uint8Array;
  if (typeof body === "string") {
    bytes = new TextEncoder().encode(body);
    if (!headers.has("content-type")) headers.set("content-type", "text/plain;charset=UTF-8");
  } else if (body instanceof URLSearchParams) {
    bytes = new TextEncoder().encode(body.toString());
    if (!headers.has("content-type")) headers.set("content-type", "application/x-www-form-urlencoded;charset=UTF-8");
  } else if (body instanceof ArrayBuffer) {
    bytes = new Uint8Array(body);
  } else if (ArrayBuffer.isView(body)) {
    bytes = new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
  } else if (typeof Blob !== "undefined" && body instanceof Blob) {
    bytes = new Uint8Array(await body.arrayBuffer());
    if (!headers.has("content-type") && body.type) headers.set("content-type", body.type);
  } else {
    throw new TypeError("shellFetch: unsupported body type");
  }
  return Array.from(bytes);
}

// Resolves with `p`, or rejects as soon as the signal aborts.
function untilAborted<T>(p: Promise<T>, signal: AbortSignal | null | undefined): Promise<T> {
  if (!signal) return p;
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) return reject(abortError(signal));
    const onAbort = () => reject(abortError(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    p.then(
      (v) => {
        signal.removeEventListener("abort", onAbort);
        resolve(v);
      },
      (e) => {
        signal.removeEventListener("abort", onAbort);
        reject(e);
      },
    );
  });
}

function toError(e: unknown): unknown {
  return typeof e === "string" ? new TypeError(e) : e;
}

function bodyStream(rid: number, signal: AbortSignal | null | undefined): ReadableStream<Uint8Array> {
  let finished = false;
  const cancelBody = () => {
    if (finished) return;
    finished = true;
    ipcInvoke("plugin:http|fetch_cancel_body", { rid }).catch(() => undefined);
  };
  return new ReadableStream<Uint8Array>({
    start(controller) {
      signal?.addEventListener(
        "abort",
        () => {
          if (finished) return;
          cancelBody();
          controller.error(abortError(signal));
        },
        { once: true },
      );
    },
    async pull(controller) {
      let chunk: Uint8Array;
      try {
        const raw = await ipcInvoke<ArrayBuffer | number[]>("plugin:http|fetch_read_body", { rid });
        chunk = raw instanceof ArrayBuffer ? new Uint8Array(raw) : Uint8Array.from(raw);
      } catch (e) {
        if (finished) return;
        finished = true;
        controller.error(toError(e));
        return;
      }
      if (finished) return;
      const flag = chunk.length > 0 ? chunk[chunk.length - 1] : 1;
      if (flag === 1) {
        finished = true;
        controller.close();
        return;
      }
      controller.enqueue(chunk.subarray(0, chunk.length - 1));
    },
    cancel() {
      cancelBody();
    },
  });
}

function buildResponse(head: FetchHead, body: ReadableStream<Uint8Array> | null): Response {
  const headers = new Headers();
  for (const [name, value] of head.headers) {
    try {
      headers.append(name, value);
    } catch {
      // A header the page's Headers cannot hold is left out.
    }
  }
  // Response takes only 200-599; other statuses are set on the instance afterwards.
  const status = head.status >= 200 && head.status <= 599 ? head.status : 200;
  let res: Response;
  try {
    res = new Response(body, { status, statusText: head.statusText, headers });
  } catch {
    res = new Response(body, { status, headers });
  }
  if (status !== head.status) Object.defineProperty(res, "status", { value: head.status });
  Object.defineProperty(res, "url", { value: head.url });
  return res;
}

export async function shellFetch(input: string, init?: RequestInit): Promise<Response> {
  const signal = init?.signal;
  if (signal?.aborted) throw abortError(signal);
  const method = (init?.method ?? "GET").toUpperCase();
  const headers = new Headers(init?.headers);
  const data = await bodyBytes(init?.body, headers);
  const headerPairs: [string, string][] = [];
  headers.forEach((value, name) => headerPairs.push([name, value]));

  let rid: number;
  try {
    rid = await ipcInvoke<number>("plugin:http|fetch", {
      clientConfig: { method, url: String(input), headers: headerPairs, data },
    });
  } catch (e) {
    throw toError(e);
  }
  if (signal?.aborted) {
    ipcInvoke("plugin:http|fetch_cancel", { rid }).catch(() => undefined);
    throw abortError(signal);
  }
  const onAbort = () => {
    ipcInvoke("plugin:http|fetch_cancel", { rid }).catch(() => undefined);
  };
  signal?.addEventListener("abort", onAbort, { once: true });
  let head: FetchHead;
  try {
    head = await untilAborted(ipcInvoke<FetchHead>("plugin:http|fetch_send", { rid }), signal);
  } catch (e) {
    throw toError(e);
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
  if (NULL_BODY.has(head.status) || method === "HEAD") {
    // Nothing to read; let the host drop the request.
    ipcInvoke("plugin:http|fetch_cancel_body", { rid }).catch(() => undefined);
    return buildResponse(head, null);
  }
  return buildResponse(head, bodyStream(rid, signal));
}
