export type Id = string | number;

export interface ChildProfile {
  id: Id;
  name: string;
  gender: number;
  birthday?: string | null;
  avatar_emoji: string;
  is_default: boolean;
  preferences?: string;
}

export interface TemplateRecord {
  id: Id;
  code: string;
  title: string;
  description: string;
  category: string;
  tags: string[];
  icon: string;
  status: number;
  sort_order: number;
}

export interface HistoryEntry {
  id: Id;
  template_code: string;
  template_title: string;
  params: string;
  page_count: number;
  created_at: string;
}

export interface FavoriteEntry {
  id: Id;
  template_code: string;
  params: string;
  created_at: string;
  note?: string;
}

export interface TopicItem {
  id: Id;
  template_code: string;
  recommended_params?: string;
  caption?: string;
}

export interface Topic {
  slug: string;
  title: string;
  subtitle?: string;
  description?: string;
  cover_emoji?: string;
  theme_color?: string;
  items: TopicItem[];
}

export interface ListData<T> {
  list?: T[];
  total?: number;
}

export interface ChildFields {
  name: string;
  gender: number;
  birthday?: string;
  avatar_emoji: string;
}

export interface ChildCreateRequest extends ChildFields {
  is_default: true;
  preferences: string;
}

export interface ChildUpdateRequest extends ChildFields {
  id: Id;
}

export interface HistoryCreateRequest {
  template_code: string;
  template_title: string;
  params: string;
  page_count: number;
}

export interface FavoriteAddRequest {
  template_code: string;
  params: string;
}

export interface DeviceInfo {
  device_id: string;
  platform: string;
  os_version: string;
}

export interface DeviceRegisterRequest {
  device_id: string;
  platform: "windows" | "mac";
  app_version: string;
  os_version: string;
}

export interface TokenPair {
  access_token?: string;
  refresh_token?: string;
}
