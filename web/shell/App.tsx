import { useState, type ComponentType } from "react";
import { RouterProvider } from "react-router";
import { createAppRouter } from "./routes";
import { startApp } from "./startup";

// The update dialog comes with the self-update work; the root renders it beside the router.
const updateMods = import.meta.glob<{ UpdateDialog?: ComponentType }>("./UpdateDialog.tsx", { eager: true });
const UpdateDialog = Object.values(updateMods)[0]?.UpdateDialog;

export default function App() {
  // Start-up runs before the first route renders, so the auth hooks are in place for its requests.
  const [router] = useState(() => {
    startApp();
    return createAppRouter();
  });
  return (
    <>
      <RouterProvider router={router} />
      {UpdateDialog && <UpdateDialog />}
    </>
  );
}
