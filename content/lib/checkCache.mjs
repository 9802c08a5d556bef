// Answers of the pack's outline checks, kept per machine (as ccache keeps compiles), so a fresh
// checkout draws again only the outlines that changed. An answer is filed under a hash of
// everything that decides it: the drawings' text, the code that measures them and the renderer's
// bytes. MIRELO_CHECK_CACHE names the folder ("off": none); else $XDG_CACHE_HOME/mirelo-checks.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function checkCacheDir() {
  const set = process.env.MIRELO_CHECK_CACHE;
  if (set === 'off') return null;
  if (set) return set;
  return path.join(process.env.XDG_CACHE_HOME || path.join(os.homedir(), '.cache'), 'mirelo-checks');
}

/**
 * A cache of one kind of answer. `code` lists the files whose bytes decide the answers: a change
 * to any of them asks every answer anew. `get` gives null for an answer not kept, or kept broken.
 */
export function checkCache(kind, code, dir = checkCacheDir()) {
  const base = crypto.createHash('sha256');
  base.update(`${kind}\n`);
  for (const f of code) base.update(crypto.createHash('sha256').update(fs.readFileSync(f)).digest());
  const codeHash = base.digest('hex');
  const folder = dir ? path.join(dir, kind) : null;
  const fileOf = (parts) => {
    const h = crypto.createHash('sha256').update(codeHash);
    for (const p of parts) h.update(`${p.length}:`).update(p);
    const key = h.digest('hex');
    return path.join(folder, key.slice(0, 2), `${key}.json`);
  };
  return {
    get(parts) {
      if (!folder) return null;
      try {
        return JSON.parse(fs.readFileSync(fileOf(parts), 'utf8'));
      } catch {
        return null;
      }
    },
    set(parts, answer) {
      if (!folder) return;
      const file = fileOf(parts);
      try {
        fs.mkdirSync(path.dirname(file), { recursive: true });
        // Written aside and renamed, so a reader never meets half an answer.
        const tmp = `${file}.${process.pid}.tmp`;
        fs.writeFileSync(tmp, JSON.stringify(answer));
        fs.renameSync(tmp, file);
      } catch {
        // A cache that cannot be written only costs the next run the work again.
      }
    },
  };
}
