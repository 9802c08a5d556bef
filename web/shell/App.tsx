import { useState } from "react";
import { RouterProvider } from "react-router";
import { createAppRouter } from "./routes";
import { startApp } from "./startup";
import { UpdateDialog } from "./UpdateDialog";

export default function App() {
  // Start-up runs before the first route renders, so the auth hooks are in place for its requests.
  const [router] = useState(() => {
    startApp();
    return createAppRouter();
  });
  return (
    <>
      <RouterProvider router={router} />
      {/* beside the router, so update checks run on every route */}
      <UpdateDialog />
    </>
  );
}
