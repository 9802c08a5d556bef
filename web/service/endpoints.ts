import { apiGet, apiPost } from "./api";
import type {
  ChildCreateRequest,
  ChildFields,
  ChildProfile,
  ChildUpdateRequest,
  DeviceRegisterRequest,
  FavoriteAddRequest,
  FavoriteEntry,
  HistoryCreateRequest,
  HistoryEntry,
  Id,
  ListData,
  TemplateRecord,
  TokenPair,
  Topic,
} from "./records";

const base = "/api/v1/mirelo";

// An empty birthday is left out of the JSON altogether.
function childBody<T extends ChildFields>(req: T): T {
  const { birthday, ...rest } = req;
  return (birthday ? { ...rest, birthday } : rest) as T;
}

export const listChildren = () => apiGet<ListData<ChildProfile>>(`${base}/child/list`);
export const createChild = (req: ChildCreateRequest) => apiPost<ChildProfile>(`${base}/child/create`, childBody(req));
export const updateChild = (req: ChildUpdateRequest) => apiPost<ChildProfile>(`${base}/child/update`, childBody(req));
export const deleteChild = (id: Id) => apiPost(`${base}/child/delete`, { id });

export const listTemplates = (query: { category?: string; status?: number } = {}) =>
  apiGet<ListData<TemplateRecord>>(`${base}/template/list`, { category: query.category, status: query.status });

export const listHistory = (query: { page?: number; page_size?: number; child_id?: Id } = {}) =>
  apiGet<ListData<HistoryEntry>>(`${base}/history/list`, {
    page: query.page ?? 1,
    page_size: query.page_size ?? 20,
    child_id: query.child_id,
  });
export const createHistory = (req: HistoryCreateRequest) => apiPost(`${base}/history/create`, req);
export const deleteHistory = (id: Id) => apiPost(`${base}/history/delete`, { id });

export const listFavorites = () => apiGet<ListData<FavoriteEntry>>(`${base}/favorite/list`);
export const addFavorite = (req: FavoriteAddRequest) => apiPost(`${base}/favorite/add`, req);
export const removeFavorite = (templateCode: string) =>
  apiPost(`${base}/favorite/remove`, { template_code: templateCode });

export const registerDevice = (req: DeviceRegisterRequest) => apiPost(`${base}/device/register`, req);
export const bindDevice = (deviceId: string) => apiPost(`${base}/device/bind`, { device_id: deviceId });

export const getActiveTopic = () => apiGet<Topic | null>(`${base}/topic/active`);
export const getTopic = (slug: string) => apiGet<Topic>(`${base}/topic/get`, { slug });

export const sendCodeRequest = (account: string) =>
  apiPost("/api/v1/user/send-code", { application_id: 5, type: "email", account });
export const verifyRegisterRequest = (account: string, verifyCode: string) =>
  apiPost("/api/v1/user/verify-register", { application_id: 5, type: "email", account, verify_code: verifyCode });
export const refreshTokensRequest = (refreshToken: string) =>
  apiPost<TokenPair>("/api/api-mall/v1/user/refresh-token", { refresh_token: refreshToken });

export type ParamsRecord = Record<string, unknown>;

function parseJsonObject(text: string, tag: string): ParamsRecord | undefined {
  try {
    const v: unknown = JSON.parse(text);
    return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as ParamsRecord) : undefined;
  } catch (err) {
    console.warn(tag, err);
    return undefined;
  }
}

export function parseParamsSnapshot(text: string | null | undefined): ParamsRecord | undefined {
  if (!text) return undefined;
  return parseJsonObject(text, "[templateMeta] parse_snapshot_failed");
}

export function parseRecommendedParams(text: string | null | undefined): ParamsRecord | undefined {
  if (text === null || text === undefined || text.trim() === "") return undefined;
  return parseJsonObject(text, "[topic] parse_recommended_params_failed");
}
