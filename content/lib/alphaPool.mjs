// svgAlpha on worker threads. One after another, the 1,600 outlines held the pack build (and the
// test that checks them again) for most of a minute on a single core.
import os from 'node:os';
import { Worker } from 'node:worker_threads';

/** A pool of `threads` workers; `alpha(svg, size)` answers what svgAlpha would. End it with close(). */
export function alphaPool(threads = os.availableParallelism?.() ?? os.cpus().length) {
  const queue = [];
  const idle = [];
  const waiting = new Map();
  let nextId = 0;
  let broken = null;
  // Started on the first drawing asked for: a build whose answers are all kept draws none.
  let workers = [];
  const start = () => Array.from({ length: Math.max(1, threads) }, () => {
    const w = new Worker(new URL('./alphaWorker.mjs', import.meta.url));
    w.on('message', ({ id, alpha, error }) => {
      const job = waiting.get(id);
      waiting.delete(id);
      if (error) job.reject(new Error(error));
      else job.resolve(alpha);
      idle.push(w);
      pump();
    });
    // A worker that dies takes its job and every later one with it: fail them, do not hang.
    w.on('error', (e) => fail(e));
    w.on('exit', (code) => {
      if (code !== 0) fail(new Error(`alpha worker exited with ${code}`));
    });
    idle.push(w);
    return w;
  });
  function fail(e) {
    broken ??= e;
    for (const job of [...waiting.values(), ...queue]) job.reject(broken);
    waiting.clear();
    queue.length = 0;
  }
  function pump() {
    while (idle.length && queue.length) {
      const job = queue.shift();
      const w = idle.pop();
      waiting.set(job.id, job);
      w.postMessage({ id: job.id, svg: job.svg, size: job.size });
    }
  }
  return {
    alpha(svg, size = 256) {
      if (broken) return Promise.reject(broken);
      if (!workers.length) workers = start();
      return new Promise((resolve, reject) => {
        queue.push({ id: nextId++, svg, size, resolve, reject });
        pump();
      });
    },
    async close() {
      await Promise.all(workers.map((w) => w.terminate()));
    },
  };
}
