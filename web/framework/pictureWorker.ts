// A picture worker: prepares one picture per job and answers with its streams (moved, not copied).
import type { PictureJob, PictureReply } from "./picturePool";
import { preparePicture } from "./pictureStore";

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<PictureJob>) => void) | null;
  postMessage: (reply: PictureReply, transfer?: Transferable[]) => void;
};

scope.onmessage = async (e) => {
  const { id, png } = e.data;
  const cost = await preparePicture(png);
  if (cost instanceof Error) {
    scope.postMessage({ id, error: cost.message });
    return;
  }
  const transfer: Transferable[] = [cost.image.buffer];
  if (cost.mask && cost.mask.buffer !== cost.image.buffer) transfer.push(cost.mask.buffer);
  scope.postMessage({ id, cost }, transfer);
};
