import type { ComponentType } from "react";
import { createBrowserRouter, type RouteObject } from "react-router";
import { AppLayout } from "./AppLayout";
import { HomePage } from "./HomePage";
import { LoginPage } from "./LoginPage";
import { RequireAuth } from "./RequireAuth";

// The topic, category, favourites, history and profile pages live in ./pages; a page not written
// yet shows the in-development note instead.
const pageMods = import.meta.glob<Record<string, ComponentType>>("./pages/*.tsx", { eager: true });

function Pending() {
  return <div className="px-8 pt-6 text-sm text-muted">该功能开发中，敬请期待 ✨</div>;
}

function page(name: string): ComponentType {
  return pageMods[`./pages/${name}.tsx`]?.[name] ?? Pending;
}

export function appRoutes(): RouteObject[] {
  const TopicPage = page("TopicPage");
  const CategoryPage = page("CategoryPage");
  const FavoritesPage = page("FavoritesPage");
  const HistoryPage = page("HistoryPage");
  const ProfilePage = page("ProfilePage");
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
