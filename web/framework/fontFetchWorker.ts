// Fetches the CJK font for the document worker on a thread of its own and moves the bytes back.
import { fetchFontHere, type FontReply } from "./fontFetch";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<string>) => void) | null;
  postMessage: (reply: FontReply | { error: string }, transfer?: Transferable[]) => void;
};

scope.onmessage = async (e) => {
  try {
    const reply = await fetchFontHere(e.data);
    scope.postMessage(reply, reply.bytes ? [reply.bytes] : []);
  } catch (err) {
    scope.postMessage({ error: err instanceof Error ? err.message : String(err) });
  }
};
