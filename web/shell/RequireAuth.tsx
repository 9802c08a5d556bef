import { Navigate, Outlet, useLocation } from "react-router";
import { useSessionStore } from "../service/session";

export function RequireAuth() {
  const signedIn = useSessionStore((s) => s.isAuthenticated);
  const location = useLocation();
  if (!signedIn) return <Navigate to="/login" replace state={{ from: location }} />;
  return <Outlet />;
}
