// The page's side of the shell. Plugin wrappers live beside this file.
export { Channel, invoke, isShell, type InvokeArgs, type InvokeOptions } from "./invoke";
export { shellFetch } from "./http";
export { BaseDirectory } from "./path";
export * as path from "./path";
export * as fs from "./fs";
export * as dialog from "./dialog";
export * as opener from "./opener";
export * as process from "./process";
export * as app from "./app";
