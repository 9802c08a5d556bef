import { createBrowserRouter, type RouteObject } from "react-router";
import { AppLayout } from "./AppLayout";
import { HomePage } from "./HomePage";
import { LoginPage } from "./LoginPage";
import { RequireAuth } from "./RequireAuth";
import { CategoryPage } from "./pages/CategoryPage";
import { FavoritesPage } from "./pages/FavoritesPage";
import { HistoryPage } from "./pages/HistoryPage";
import { ProfilePage } from "./pages/ProfilePage";
import { TopicPage } from "./pages/TopicPage";

export function appRoutes(): RouteObject[] {
  return [
    { path: "/login", element: <LoginPage /> },
    {
      element: <RequireAuth />,
      children: [
        {
          element: <AppLayout />,
          children: [
            { path: "/", element: <HomePage /> },
            { path: "/topic/:slug", element: <TopicPage /> },
            { path: "/category/:slug", element: <CategoryPage /> },
            { path: "/favorites", element: <FavoritesPage /> },
            { path: "/history", element: <HistoryPage /> },
            { path: "/profile", element: <ProfilePage /> },
          ],
        },
      ],
    },
  ];
}

export function createAppRouter() {
  return createBrowserRouter(appRoutes());
}
