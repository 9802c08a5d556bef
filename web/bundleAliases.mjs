// Module replacements shared by every build of the page (the app, the tests, the benchmarks).
import { fileURLToPath } from "node:url";

export const bundleAliases = [
  // fontkit imports a Brotli decoder for WOFF2 fonts, which decompresses its 120 KB dictionary
  // as soon as it loads, in the page and in every worker; the only font read here is a TrueType file.
  { find: /^brotli\/decompress\.js$/, replacement: fileURLToPath(new URL("./framework/noWoff2.ts", import.meta.url)) },
];
