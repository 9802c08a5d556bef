import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { createBrowserRouter, type RouteObject } from "react-router";
import { LoginPage } from "./LoginPage";
import { RequireAuth } from "./RequireAuth";

// What only a signed-in user sees is loaded when it is first shown, so the sign-in page (every
// first start) does not carry the sheets, pdf-lib and the font code.
const AppLayout = lazy(() => import("./AppLayout").then((m) => ({ default: m.AppLayout })));
const HomePage = lazy(() => import("./HomePage").then((m) => ({ default: m.HomePage })));
const TopicPage = lazy(() => import("./pages/TopicPage").then((m) => ({ default: m.TopicPage })));
const CategoryPage = lazy(() => import("./pages/CategoryPage").then((m) => ({ default: m.CategoryPage })));
const FavoritesPage = lazy(() => import("./pages/FavoritesPage").then((m) => ({ default: m.FavoritesPage })));
const HistoryPage = lazy(() => import("./pages/HistoryPage").then((m) => ({ default: m.HistoryPage })));
const ProfilePage = lazy(() => import("./pages/ProfilePage").then((m) => ({ default: m.ProfilePage })));

function shown(Page: LazyExoticComponent<ComponentType>) {
  return (
    <Suspense fallback={null}>
      <Page />
    </Suspense>
  );
}

export function appRoutes(): RouteObject[] {
  return [
    { path: "/login", element: <LoginPage /> },
    {
      element: <RequireAuth />,
      children: [
        {
          element: shown(AppLayout),
          children: [
            { path: "/", element: shown(HomePage) },
            { path: "/topic/:slug", element: shown(TopicPage) },
            { path: "/category/:slug", element: shown(CategoryPage) },
            { path: "/favorites", element: shown(FavoritesPage) },
            { path: "/history", element: shown(HistoryPage) },
            { path: "/profile", element: shown(ProfilePage) },
          ],
        },
      ],
    },
  ];
}

export function createAppRouter() {
  return createBrowserRouter(appRoutes());
}
