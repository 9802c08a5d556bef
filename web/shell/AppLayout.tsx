import {
  Bell,
  BookMarked,
  BookOpen,
  ChevronDown,
  Clock,
  Heart,
  House,
  Info,
  Layers,
  LogOut,
  Puzzle,
  Scissors,
  Star,
  User,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { NavLink, Outlet, useNavigate } from "react-router";
import { useChildStore } from "../service/children";
import { clearSession, logout, useSessionStore } from "../service/session";
import { SpotlightSearch } from "./SpotlightSearch";
import { AboutDialog } from "./AboutDialog";
import { BrandLogo, cn } from "./ui";

interface NavItem {
  group?: string;
  label: string;
  to: string;
  icon: LucideIcon;
  end?: boolean;
}

export const navItems: NavItem[] = [
  { label: "首页", to: "/", icon: House, end: true },
  { group: "分类", label: "学习练习", to: "/category/learn", icon: BookOpen },
  { group: "分类", label: "益智游戏", to: "/category/puzzle", icon: Puzzle },
  { group: "分类", label: "手工美劳", to: "/category/craft", icon: Scissors },
  { group: "分类", label: "知识卡片", to: "/category/card", icon: Layers },
  { group: "分类", label: "故事绘本", to: "/category/story", icon: BookMarked },
  { group: "分类", label: "亲子互动", to: "/category/family", icon: Heart },
  { group: "我的", label: "收藏", to: "/favorites", icon: Star },
  { group: "我的", label: "历史记录", to: "/history", icon: Clock },
];

export function userBadge(childEmoji: string | undefined, email: string | null): string {
  if (childEmoji) return childEmoji;
  if (email) return email.charAt(0).toUpperCase();
  return "我";
}

function UserMenu() {
  const navigate = useNavigate();
  const child = useChildStore((s) => s.current);
  const email = useSessionStore((s) => s.email);
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  const name = child?.name || email || "未登录";
  return (
    <div ref={ref} className="relative">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid="user-menu-button"
        onClick={() => setOpen((o) => !o)}
        className="flex items-center gap-2 rounded-lg px-2 py-1 text-sm text-ink hover:bg-line2"
      >
        <span className="flex h-6 w-6 items-center justify-center rounded-full bg-pink-100 text-xs text-pink-600">
          {userBadge(child?.avatar_emoji, email)}
        </span>
        <span className="max-w-[120px] truncate" data-testid="user-menu-name">
          {name}
        </span>
        <ChevronDown size={14} className="text-muted" />
      </button>
      {open && (
        <div
          role="menu"
          className="absolute right-0 top-10 z-30 w-44 animate-fade-in rounded-xl border border-line bg-white py-1 shadow-card-hover"
        >
          <button
            type="button"
            role="menuitem"
            className="flex w-full items-center gap-2 px-3 py-2 text-sm text-ink hover:bg-line2"
            onClick={() => {
              setOpen(false);
              navigate("/profile");
            }}
          >
            <User size={14} /> 个人中心
          </button>
          <div className="my-1 border-t border-line" />
          <button
            type="button"
            role="menuitem"
            className="flex w-full items-center gap-2 px-3 py-2 text-sm text-red-500 hover:bg-red-50"
            onClick={() => {
              setOpen(false);
              logout();
              clearSession();
              navigate("/login", { replace: true });
            }}
          >
            <LogOut size={14} /> 退出登录
          </button>
        </div>
      )}
    </div>
  );
}

function Sidebar() {
  let lastGroup: string | undefined;
  return (
    <nav className="w-60 shrink-0 overflow-y-auto border-r border-line bg-white px-3 py-3">
      {navItems.map((item) => {
        const heading = item.group && item.group !== lastGroup ? item.group : undefined;
        lastGroup = item.group;
        const Icon = item.icon;
        return (
          <div key={item.to}>
            {heading && <div className="mt-3 mb-1 px-3 text-xs text-muted">{heading}</div>}
            <NavLink
              to={item.to}
              end={item.end}
              className={({ isActive }) =>
                cn(
                  "flex items-center gap-2.5 rounded-lg px-3 py-2 text-sm",
                  isActive ? "bg-[#EFF6FF] font-medium text-primary" : "text-ink hover:bg-line2",
                )
              }
            >
              <Icon size={16} />
              {item.label}
            </NavLink>
          </div>
        );
      })}
    </nav>
  );
}

export function AppLayout() {
  const [aboutOpen, setAboutOpen] = useState(false);
  return (
    <div className="flex h-full flex-col">
      <header className="flex h-14 shrink-0 items-center gap-6 border-b border-line bg-white px-5">
        <div className="flex shrink-0 items-center gap-2">
          <BrandLogo size={28} />
          <span className="brand-name text-sm text-ink">禾 页</span>
        </div>
        <SpotlightSearch />
        <div className="ml-auto flex items-center gap-3">
          <button type="button" aria-label="通知" className="relative rounded-lg p-1.5 text-muted hover:bg-line2">
            <Bell size={18} />
            <span className="absolute right-1 top-1 h-1.5 w-1.5 rounded-full bg-red-500" />
          </button>
          <UserMenu />
          <button
            type="button"
            aria-label="关于禾页"
            title="关于禾页"
            onClick={() => setAboutOpen(true)}
            className="rounded-lg p-1.5 text-muted hover:bg-line2"
          >
            <Info size={18} />
          </button>
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <Sidebar />
        <main className="min-w-0 flex-1 overflow-y-auto">
          <Outlet />
        </main>
      </div>
      <AboutDialog open={aboutOpen} onClose={() => setAboutOpen(false)} />
    </div>
  );
}
