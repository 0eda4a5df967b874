import type { HttpResponse, ServiceError } from './httpClient';
import { errorStatus } from './httpClient';

/** The token response of the token, refresh and sign-up endpoints. */
export interface TokenResponse {
  access_token: string;
  expires_in: number;
  refresh_token: string;
}

/** What the refresh needs from the authentication client. */
export interface TokenAuthority {
  getAccessToken(): string | null;
  getStoredRefreshToken(): string | null;
  isTokenExpired(): boolean;
  getRefreshedAccessToken(refreshToken: string): Promise<HttpResponse<unknown>>;
  initializeTokenInformation(accessToken: string, expiresIn: number, refreshToken: string): string;
  logout(): void;
}

export interface RefreshCallbacks {
  onRefreshSucceeded(): void;
  onRefreshFailed(): void;
}

export function isTokenResponse(body: unknown): body is TokenResponse {
  if (!body || typeof body !== 'object') return false;
  const { access_token, expires_in, refresh_token } = body as Record<string, unknown>;
  return (
    typeof access_token === 'string' && access_token !== '' &&
    typeof expires_in === 'number' && Number.isFinite(expires_in) &&
    typeof refresh_token === 'string' && refresh_token !== ''
  );
}

/**
 * Decides whether a refused request earns a refresh and runs it. Returns undefined when the token is
 * not yet past its lifetime (or there is no refresh token): such a refusal is the caller's to handle.
 * Resolves after a new token set is stored, and also after a refused refresh has signed the user out
 * (the failed request is then sent once more and fails as before); rejects when the refresh failed
 * for any other reason, leaving the token set as it was.
 */
export function startTokenRefresh(
  auth: TokenAuthority,
  failed: ServiceError,
  callbacks: RefreshCallbacks,
): Promise<void> | undefined {
  const refreshToken = auth.getStoredRefreshToken();
  if (!refreshToken || !auth.isTokenExpired()) return undefined;

  const signOut = () => {
    auth.logout();
    callbacks.onRefreshFailed();
  };

  return auth.getRefreshedAccessToken(refreshToken).then(
    (response) => {
      // A 2xx other than 200, or a 200 without a usable token set, cannot keep the session going.
      if (response.status !== 200 || !isTokenResponse(response.data)) {
        signOut();
        return;
      }
      const { access_token, expires_in, refresh_token } = response.data;
      auth.initializeTokenInformation(access_token, expires_in, refresh_token);
      failed.config?.headers.set('Authorization', `Bearer ${access_token}`);
      callbacks.onRefreshSucceeded();
    },
    (error: unknown) => {
      const status = errorStatus(error);
      if (status === 401 || status === 500) {
        signOut();
        return;
      }
      throw error;
    },
  );
}
