// The page's side of the shell. Plugin wrappers live beside this file.
export { Channel, invoke, isShell, type InvokeArgs, type InvokeOptions } from "./invoke";
