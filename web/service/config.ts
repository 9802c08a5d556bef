// Build-time setting: where the service lives. The local stand-in is the default.
const rawHost = (import.meta.env.VITE_SERVICE_HOST as string | undefined) || "http://127.0.0.1:10003";

export const apiBaseUrl = rawHost.replace(/\/+$/, "");
