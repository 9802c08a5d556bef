// A scripted stand-in for the shell's HTTP client, for tests.
export interface SentRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | undefined;
}

export type Answer = { status?: number; statusText?: string; body?: string } | Error;
export type Responder = (req: SentRequest) => Answer | Promise<Answer>;

export function fakeFetch(responder: Responder) {
  const sent: SentRequest[] = [];
  const fn = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const req: SentRequest = {
      url: input,
      method: String(init.method ?? "GET"),
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body === undefined || init.body === null ? undefined : String(init.body),
    };
    sent.push(req);
    const a = await responder(req);
    if (a instanceof Error) throw a;
    const status = a.status ?? 200;
    const nullBody = status === 204 || status === 205 || status === 304;
    return new Response(nullBody ? null : (a.body ?? ""), { status, statusText: a.statusText ?? "" });
  };
  return { fn, sent };
}

export const json = (value: unknown, status = 200): Answer => ({ status, body: JSON.stringify(value) });
