// Records and conventions shared by every screen and by the server's JSON API.
// Identifiers are opaque strings compared by exact equality; times are epoch
// milliseconds, durations whole seconds.

export type Id = string;

export interface User {
  id: Id;
  name: string;
  email: string;
  /** Absolute address (starts with "http") or a path under the server address. */
  avatar_url: string | null;
  /** Server-wide role. */
  role: 'admin' | 'user' | string;
  is_active: boolean;
}

/** Answer of the password sign-in and the single-sign-on validation. */
export interface LoginResponse {
  accessToken?: string;
  refreshToken?: string;
  user?: User;
  /** A message for the user, on failure. */
  error?: string;
}

/** Answer of the token refresh; both tokens replace the stored ones. */
export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

export type ThemePref = 'light' | 'dark' | 'system';
export type LanguageCode = 'en' | 'fr' | 'ko' | 'pt';

/** Server-side preferences: a flat object of strings; an absent key means its default. */
export interface Prefs {
  theme?: ThemePref | string;
  language?: LanguageCode | string;
  useCommunityAi?: 'true' | 'false' | string;
  preferredProjectId?: string;
  [key: string]: string | undefined;
}

/** Answer of GET /api/users/me/membership. */
export interface MembershipState {
  enforced: boolean;
  active: boolean;
}

export type ToastType = 'error' | 'info' | 'success';

export type HttpMethod = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE' | (string & {});

export interface ApiOptions {
  /** Show no toast on any path. */
  silent?: boolean;
  /** A single attempt. */
  noRetry?: boolean;
  /** Time allowed to each attempt for its whole answer, head and body, in place of the call function's own. */
  timeoutMs?: number;
  /**
   * True once a later write to the same record waits: the call then makes no further attempt, since the
   * later write carries the user's last intent.
   */
  superseded?: () => boolean;
}

/** The call function that makeApi builds. Resolves to the parsed JSON body, or null. */
export type ApiFn = <T = any>(
  method: HttpMethod,
  path: string,
  body?: unknown,
  options?: ApiOptions,
) => Promise<T | null>;

export type RefusalCode = 'membership_required' | 'shared_project_requires_membership';

/** The error thrown for every 403: message "403". */
export interface RefusalError extends Error {
  status: 403;
  code: RefusalCode | null;
}

/** The fields of a project that the membership rules read. */
export interface ReadOnlyAware {
  read_only?: unknown;
}

export interface CommunityAiStatus {
  available: boolean;
  remaining: number;
  limit: number;
}

export interface TokenStatus {
  configured: boolean;
}

export interface IssuedToken {
  token: string;
}

export type AnnouncementType = 'info' | 'warning' | 'update';

/** A cleaned announcement of the public web host's feed; optional fields are absent rather than empty. */
export interface Announcement {
  id: string;
  title: string;
  body: string;
  type?: AnnouncementType;
  date?: string;
  icon?: string;
  cta_label?: string;
  cta_url?: string;
}

export interface ReleaseFile {
  url: string;
  version: string;
}

/** The download host's release manifest, keyed by platform. */
export interface ReleaseManifest {
  files?: Record<string, ReleaseFile | null | undefined>;
}
