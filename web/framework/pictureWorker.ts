// A picture worker: prepares one picture per job and answers with its streams (moved, not copied).
import type { PictureJob, PictureReply } from "./picturePool";
import { preparePicture } from "./pictureStore";
import { practicePng } from "./pngPlanes";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<PictureJob>) => void) | null;
  postMessage: (reply: PictureReply, transfer?: Transferable[]) => void;
};

// While the document worker loads and draws its first pass, this one has time to compile the
// decoding and deflating code on a made-up picture; the first real pictures then go at full speed.
const practised = preparePicture(practicePng()).then(() => scope.postMessage({ ready: true }));

scope.onmessage = async (e) => {
  const { id, source } = e.data;
  await practised;
  const cost = await preparePicture(source);
  if (cost instanceof Error) {
    scope.postMessage({ id, error: cost.message });
    return;
  }
  const transfer: Transferable[] = [cost.image.buffer];
  if (cost.mask && cost.mask.buffer !== cost.image.buffer) transfer.push(cost.mask.buffer);
  scope.postMessage({ id, cost }, transfer);
};
