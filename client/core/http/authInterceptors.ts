import axios, { CanceledError, type AxiosInstance, type InternalAxiosRequestConfig } from 'axios';
import type { ServiceError } from './httpClient';
import { startTokenRefresh, type RefreshCallbacks, type TokenAuthority } from './tokenRefresh';

export const HELD_REQUEST_FAILED = 'Request call failed';

export interface HubConnectionGate {
  isInitialized(): boolean;
  ensureConnection(): Promise<void>;
}

export interface AuthInterceptorOptions extends RefreshCallbacks {
  auth: TokenAuthority;
  hub: HubConnectionGate;
  /** The page's current path; sign-up screens mark their requests. */
  currentPath(): string;
}

function isNetworkFailure(error: ServiceError): boolean {
  const request = error.request as { status?: number } | undefined;
  return !error.response && request?.status === 0;
}

function entersRefresh(error: unknown): error is ServiceError & { config: InternalAxiosRequestConfig } {
  if (!axios.isAxiosError(error) || axios.isCancel(error)) return false;
  const config = error.config;
  if (!config || config.skipAuthRefresh) return false;
  const status = error.response?.status;
  return status === 401 || status === 403 || isNetworkFailure(error as ServiceError);
}

/**
 * Installs the bearer header, the sign-up marker and the shared token refresh on a client.
 * One refresh runs at a time per client: refusals that arrive while it is pending wait for it, new
 * requests are held until it settles, and each refused request is sent once more afterwards.
 * Returns a function that removes everything it installed.
 */
export function installAuthInterceptors(instance: AxiosInstance, options: AuthInterceptorOptions): () => void {
  const { auth, hub } = options;
  let currentRefresh: Promise<void> | null = null;
  let holdId: number | null = null;

  const prepareId = instance.interceptors.request.use(
    (config) => {
      const token = auth.getAccessToken();
      if (token) config.headers.set('Authorization', `Bearer ${token}`);
      if (options.currentPath().includes('signup')) config.headers.set('rootsource', 'account_creation');
      return config;
    },
    (error: unknown) => {
      // A held request cancelled by a failed refresh: the hub may have lost its footing too.
      if (!hub.isInitialized()) void hub.ensureConnection();
      return Promise.reject(error);
    },
  );

  const beginRefresh = (failed: ServiceError): Promise<void> | null => {
    const refresh = startTokenRefresh(auth, failed, options);
    if (!refresh) return null;
    currentRefresh = refresh;
    const id = instance.interceptors.request.use(async (config) => {
      try {
        await refresh;
      } catch {
        throw new CanceledError(HELD_REQUEST_FAILED);
      }
      return config;
    });
    holdId = id;
    const forget = () => {
      instance.interceptors.request.eject(id);
      if (holdId === id) holdId = null;
      if (currentRefresh === refresh) currentRefresh = null;
    };
    refresh.then(forget, forget);
    return refresh;
  };

  // A refusal of a request that went out with an older token than the stored one (its answer came after
  // a refresh had already renewed the set) says nothing about the stored token.
  const sentWithOlderToken = (error: ServiceError & { config: InternalAxiosRequestConfig }): boolean => {
    const stored = auth.getAccessToken();
    return !!error.response && !!stored && error.config.headers.get('Authorization') !== `Bearer ${stored}`;
  };

  const responseId = instance.interceptors.response.use(undefined, (error: unknown) => {
    if (!entersRefresh(error)) return Promise.reject(error);
    const resend = () => instance.request({ ...error.config, skipAuthRefresh: true });
    if (!currentRefresh && sentWithOlderToken(error)) return resend();
    const refresh = currentRefresh ?? beginRefresh(error);
    // No refresh was due: the caller gets the service's own answer (status and code) to act on.
    if (!refresh) return Promise.reject(error);
    return refresh.then(resend);
  });

  return () => {
    instance.interceptors.request.eject(prepareId);
    instance.interceptors.response.eject(responseId);
    if (holdId !== null) instance.interceptors.request.eject(holdId);
  };
}
