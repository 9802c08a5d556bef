import { parentPort } from 'node:worker_threads';
import { svgAlpha } from './outlineFill.mjs';

parentPort.on('message', async ({ id, svg, size }) => {
  try {
    const alpha = await svgAlpha(svg, size);
    parentPort.postMessage({ id, alpha }, [alpha.buffer]);
  } catch (e) {
    parentPort.postMessage({ id, error: String(e?.stack ?? e) });
  }
});
