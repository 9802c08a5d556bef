// Stands in for the Brotli decoder fontkit would use for WOFF2 fonts (see bundleAliases.mjs).
export default function decompress(): never {
  throw new Error("WOFF2 fonts are not supported; use a TrueType or OpenType font");
}
