import { useChildStore } from "../service/children";
import { bindCurrentDevice, registerCurrentDevice } from "../service/device";
import { clearSession, installAuthHooks, useSessionStore } from "../service/session";

let started = false;

/** The root's start-up work; runs once per page however often the root mounts. */
export function startApp(): void {
  if (started) return;
  started = true;
  installAuthHooks({
    onSessionExpired: () => {
      console.warn("[app] session_expired");
      clearSession();
    },
  });
  registerCurrentDevice()
    .then(() => (useSessionStore.getState().isAuthenticated ? bindCurrentDevice() : undefined))
    .catch((err) => console.warn("[app] device_init_failed", err));
  if (useSessionStore.getState().isAuthenticated) {
    useChildStore
      .getState()
      .refresh()
      .catch((err) => console.warn("[app] startup_refresh_failed", err));
  }
}
