// The shell's view of the generator registry.
export { getGenerator, hasGenerator } from "../sheets/registry";
