import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl, type HttpResponse } from '../../core/http/httpClient';
import { isTokenResponse, type TokenAuthority, type TokenResponse } from '../../core/http/tokenRefresh';
import { settings } from '../../core/settings/settings';
import { restoreAppStateSoon } from '../../core/state/store/appStore';
import * as tokens from '../../core/session/tokens';

export interface NewAccount {
  firstName: string;
  lastName: string;
  companyName: string;
  mobileNumber: string;
  emailAddress: string;
}

export interface SignUpResponse extends TokenResponse {
  user_id: string;
}

export interface LatestAppVersions {
  latest_version?: string;
  required_version?: string;
}

/** Client of the authentication service and owner of the token set. */
export class AuthService implements TokenAuthority {
  constructor(
    private readonly baseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  isAuthenticated(): boolean {
    return tokens.isAuthenticated();
  }

  /** Texts a code to the number; the number goes into the path as it is, plus sign included. */
  sendVerificationCodeToMobileNumber(mobileNumber: string): Promise<HttpResponse<unknown>> {
    return this.http.get(serviceUrl(this.baseUrl, `/mobile-verification-code/${mobileNumber}`));
  }

  /** The SMS grant. Never refreshed on failure: its 401 tells the screen the code was wrong. */
  loginWithSMSCode(mobileNumber: string, verificationCode: string): Promise<HttpResponse<TokenResponse>> {
    return this.http.post(
      serviceUrl(this.baseUrl, '/oauth/token'),
      JSON.stringify({ grant_type: 'passwordless-sms', mobile_number: mobileNumber, verification_code: verificationCode }),
      { headers: JSON_HEADERS, skipAuthRefresh: true },
    );
  }

  initializeTokenInformation(accessToken: string, expiresIn: number, refreshToken: string): string {
    tokens.writeTokenSet(accessToken, expiresIn, refreshToken);
    return accessToken;
  }

  /** Stores the token answer of the SMS grant, a sign-up or a refresh as the token set. */
  storeTokenResponse({ access_token, expires_in, refresh_token }: TokenResponse): string {
    return this.initializeTokenInformation(access_token, expires_in, refresh_token);
  }

  createAccount(account: NewAccount): Promise<HttpResponse<SignUpResponse>> {
    const body = {
      first_name: account.firstName.trim(),
      last_name: account.lastName.trim(),
      company_name: account.companyName.trim(),
      mobile_number: account.mobileNumber.trim(),
      email_address: account.emailAddress.trim(),
    };
    return this.http.post(serviceUrl(this.baseUrl, '/signup'), JSON.stringify(body), { headers: JSON_HEADERS });
  }

  getAccessToken(): string | null {
    return tokens.getAccessToken();
  }

  getStoredRefreshToken(): string | null {
    return tokens.getRefreshToken();
  }

  isTokenExpired(): boolean {
    return tokens.isTokenExpired();
  }

  getRefreshedAccessToken(refreshToken: string): Promise<HttpResponse<unknown>> {
    return this.http.post(serviceUrl(this.baseUrl, '/oauth/refresh-token'), JSON.stringify({ refresh_token: refreshToken }), {
      headers: JSON_HEADERS,
      skipAuthRefresh: true,
    });
  }

  /**
   * The stored access token, refreshed first when expired. Does not join a refresh the shared client
   * may be running, and never signs out: every refresh failure goes to the caller.
   */
  async getFreshAccessToken(): Promise<string> {
    const stored = tokens.getAccessToken();
    const refreshToken = tokens.getRefreshToken();
    if (!refreshToken || !tokens.isTokenExpired()) {
      if (!stored) throw new Error('Not signed in');
      return stored;
    }
    const response = await this.getRefreshedAccessToken(refreshToken);
    if (response.status !== 200 || !isTokenResponse(response.data)) {
      throw Object.assign(new Error('The token refresh was refused'), { response });
    }
    return this.storeTokenResponse(response.data);
  }

  async getLatestAppVersions(): Promise<LatestAppVersions> {
    const response = await this.http.get<LatestAppVersions>(serviceUrl(this.baseUrl, '/latest-app-versions'));
    return response.data;
  }

  /** Clears all local storage (tokens, terms flag, persisted state); 100 ms later the store takes its defaults. */
  logout(): void {
    localStorage.clear();
    tokens.notifyTokenSetChange();
    restoreAppStateSoon();
  }
}

export const authService = new AuthService(settings.AUTH_API_BASE_URL, httpClient);
