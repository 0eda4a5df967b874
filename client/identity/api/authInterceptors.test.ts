// @vitest-environment happy-dom
import axios from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthService } from './authService';
import { writeTokenSet } from '../../core/session/tokens';
import { deferred, fakeAdapter, settle, type Answer, type Handler } from '../../test/fakeAdapter';
import { HELD_REQUEST_FAILED, installAuthInterceptors } from '../../core/http/authInterceptors';
import { errorCode, errorStatus } from '../../core/http/httpClient';

const AUTH = 'http://auth.test';
const API = 'http://api.test';
const NEW_TOKENS = { access_token: 'new-access', expires_in: 3600, refresh_token: 'new-refresh' };

/** Stores a token set issued `ageSeconds` ago with the given lifetime. */
function storeTokens(ageSeconds: number, lifetime = 60) {
  writeTokenSet('old-access', lifetime, 'old-refresh', localStorage, new Date(Date.now() - ageSeconds * 1000));
}

/** The service answers 200 to the new token and `refusal` to any other; the refresh answers `refresh`. */
function services(options: { refusal?: number; refresh?: () => Answer | Promise<Answer> } = {}): Handler {
  const refusal = options.refusal ?? 401;
  return (request) => {
    if (request.url === `${AUTH}/oauth/refresh-token`) return options.refresh?.() ?? { status: 200, data: NEW_TOKENS };
    if (request.authorization === 'Bearer new-access') return { status: 200, data: { ok: request.url } };
    return { status: refusal, data: { code: 'token-refused' } };
  };
}

function setUp(handler: Handler, path = '/vault') {
  const { adapter, seen } = fakeAdapter(handler);
  const http = axios.create({ adapter });
  const auth = new AuthService(AUTH, http);
  vi.spyOn(auth, 'logout');
  const callbacks = { onRefreshSucceeded: vi.fn(), onRefreshFailed: vi.fn() };
  const hub = { isInitialized: vi.fn(() => false), ensureConnection: vi.fn(() => Promise.resolve()) };
  const uninstall = installAuthInterceptors(http, { auth, hub, currentPath: () => path, ...callbacks });
  const refreshCalls = () => seen.filter((r) => r.url.endsWith('/oauth/refresh-token')).length;
  return { http, auth, seen, callbacks, hub, uninstall, refreshCalls };
}

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('shared token refresh', () => {
  it.each([401, 403])('three concurrent %i refusals share one refresh and are all sent again with the new token', async (refusal) => {
    storeTokens(120);
    const { http, seen, callbacks, refreshCalls } = setUp(services({ refusal }));

    const results = await Promise.all(['/a', '/b', '/c'].map((path) => http.get(`${API}${path}`)));

    expect(results.map((r) => r.status)).toEqual([200, 200, 200]);
    expect(refreshCalls()).toBe(1);
    const resent = seen.filter((r) => r.url.startsWith(API) && r.authorization === 'Bearer new-access');
    expect(resent.map((r) => r.url).sort()).toEqual([`${API}/a`, `${API}/b`, `${API}/c`]);
    expect(localStorage.getItem('access_token')).toBe('new-access');
    expect(localStorage.getItem('refresh_token')).toBe('new-refresh');
    expect(callbacks.onRefreshSucceeded).toHaveBeenCalledTimes(1);
  });

  it('holds a request started during the refresh and sends it afterwards with the new token', async () => {
    storeTokens(120);
    const refreshAnswer = deferred<Answer>();
    const { http, seen } = setUp(services({ refresh: () => refreshAnswer.promise }));

    const first = http.get(`${API}/first`);
    await settle();
    const late = http.get(`${API}/late`);
    await settle();
    expect(seen.some((r) => r.url === `${API}/late`)).toBe(false);

    refreshAnswer.resolve({ status: 200, data: NEW_TOKENS });
    await expect(late).resolves.toMatchObject({ status: 200 });
    await expect(first).resolves.toMatchObject({ status: 200 });
    const lateRequests = seen.filter((r) => r.url === `${API}/late`);
    expect(lateRequests).toHaveLength(1);
    expect(lateRequests[0]?.authorization).toBe('Bearer new-access');
  });

  it('sends a refusal that arrives after the refresh once more with the stored token, starting no second refresh', async () => {
    storeTokens(120);
    const lateRefusal = deferred<Answer>();
    const { http, seen, refreshCalls } = setUp((request) => {
      if (request.url === `${API}/slow` && request.authorization === 'Bearer old-access') return lateRefusal.promise;
      return services()(request);
    });

    const slow = http.get(`${API}/slow`);
    await settle();
    await expect(http.get(`${API}/quick`)).resolves.toMatchObject({ status: 200 });
    lateRefusal.resolve({ status: 401, data: { code: 'token-refused' } });

    await expect(slow).resolves.toMatchObject({ status: 200, data: { ok: `${API}/slow` } });
    expect(refreshCalls()).toBe(1);
    expect(seen.filter((r) => r.url === `${API}/slow`).map((r) => r.authorization)).toEqual(['Bearer old-access', 'Bearer new-access']);
  });

  it('passes a second refusal of the repeated request to its caller without another refresh', async () => {
    storeTokens(120);
    const { http, refreshCalls } = setUp((request) =>
      request.url.endsWith('/oauth/refresh-token') ? { status: 200, data: NEW_TOKENS } : { status: 401, data: { code: 'still-no' } },
    );

    const failure: unknown = await http.get(`${API}/a`).catch((e: unknown) => e);

    expect(errorStatus(failure)).toBe(401);
    expect(errorCode(failure)).toBe('still-no');
    expect(refreshCalls()).toBe(1);
  });

  it.each([
    ['401', { status: 401, data: { code: 'refresh-refused' } }],
    ['500', { status: 500, data: {} }],
    ['a 2xx other than 200', { status: 204 }],
  ] as const)('signs out when the refresh is refused with %s, and the request fails as it did', async (_label, refreshAnswer) => {
    storeTokens(120);
    localStorage.setItem('tos_valid', 'true');
    const { http, seen, auth, callbacks } = setUp(services({ refresh: () => refreshAnswer }));

    const failure: unknown = await http.get(`${API}/a`).catch((e: unknown) => e);

    expect(auth.logout).toHaveBeenCalled();
    expect(callbacks.onRefreshFailed).toHaveBeenCalledTimes(1);
    expect(localStorage.length).toBe(0);
    expect(errorStatus(failure)).toBe(401);
    const attempts = seen.filter((r) => r.url === `${API}/a`);
    expect(attempts.map((r) => r.authorization)).toEqual(['Bearer old-access', 'Bearer old-access']);
  });

  it.each([
    ['a 400 answer', (): Answer => ({ status: 400, data: { code: 'bad-refresh' } })],
    ['no answer', (): Answer => 'network-error'],
  ])('fails the refused and the held requests when the refresh fails with %s, keeping the tokens', async (_label, refresh) => {
    storeTokens(120);
    const refreshAnswer = deferred<Answer>();
    const { http, seen, auth, callbacks, hub } = setUp(services({ refresh: () => refreshAnswer.promise }));

    const refused = http.get(`${API}/a`).catch((e: unknown) => e);
    await settle();
    const held = http.get(`${API}/held`).catch((e: unknown) => e);
    await settle();
    refreshAnswer.resolve(refresh());

    const heldFailure = await held;
    expect(axios.isCancel(heldFailure)).toBe(true);
    expect((heldFailure as Error).message).toBe(HELD_REQUEST_FAILED);
    expect(hub.ensureConnection).toHaveBeenCalled();
    expect(seen.some((r) => r.url === `${API}/held`)).toBe(false);
    const refusedFailure = await refused;
    expect(refusedFailure).toBeInstanceOf(Error);
    expect(auth.logout).not.toHaveBeenCalled();
    expect(callbacks.onRefreshFailed).not.toHaveBeenCalled();
    expect(localStorage.getItem('access_token')).toBe('old-access');
  });

  it('starts no refresh while the token is within its lifetime: the caller gets the service error', async () => {
    storeTokens(10);
    const { http, refreshCalls } = setUp(services({ refusal: 403 }));

    const failure: unknown = await http.get(`${API}/a`).catch((e: unknown) => e);

    expect(refreshCalls()).toBe(0);
    expect(errorStatus(failure)).toBe(403);
    expect(errorCode(failure)).toBe('token-refused');
    expect(localStorage.getItem('access_token')).toBe('old-access');
  });

  it('refreshes after a network failure with an expired token and sends the request again', async () => {
    storeTokens(120);
    const { http, refreshCalls } = setUp((request) => {
      if (request.url.endsWith('/oauth/refresh-token')) return { status: 200, data: NEW_TOKENS };
      return request.authorization === 'Bearer new-access' ? { status: 200, data: {} } : 'network-error';
    });

    await expect(http.get(`${API}/a`)).resolves.toMatchObject({ status: 200 });
    expect(refreshCalls()).toBe(1);
  });

  it('passes other failures on unchanged and starts a new refresh for a later refusal', async () => {
    storeTokens(120);
    let refreshes = 0;
    const { http, refreshCalls } = setUp((request) => {
      if (request.url.endsWith('/oauth/refresh-token')) {
        refreshes++;
        return { status: 200, data: { ...NEW_TOKENS, access_token: `new-${refreshes}` } };
      }
      if (request.url.endsWith('/missing')) return { status: 404, data: { code: 'not-found' } };
      return request.authorization === `Bearer new-${refreshes}` && refreshes > 0 ? { status: 200 } : { status: 401 };
    });

    expect(errorCode(await http.get(`${API}/missing`).catch((e: unknown) => e))).toBe('not-found');
    expect(refreshCalls()).toBe(0);
    await http.get(`${API}/a`);
    storeTokens(120);
    await http.get(`${API}/b`);
    expect(refreshCalls()).toBe(2);
  });

  it('never intercepts the SMS grant: its 401 reaches the sign-in screen', async () => {
    storeTokens(120);
    const { auth, refreshCalls } = setUp(() => ({
      status: 401,
      data: { code: 'passwordless_mobile_authentication_failed', can_retry: true },
    }));

    const failure: unknown = await auth.loginWithSMSCode('+12015550100', '123456').catch((e: unknown) => e);

    expect(errorCode(failure)).toBe('passwordless_mobile_authentication_failed');
    expect(refreshCalls()).toBe(0);
  });
});

describe('request preparation', () => {
  it('sends the stored token as a bearer header, and none when signed out', async () => {
    const { http, seen } = setUp(() => ({ status: 200 }));
    await http.get(`${API}/anonymous`);
    storeTokens(0);
    await http.get(`${API}/signed-in`);
    expect(seen.map((r) => r.authorization)).toEqual([undefined, 'Bearer old-access']);
  });

  it.each([
    ['/signup', 'account_creation'],
    ['/signup-or-login', 'account_creation'],
    ['/login', undefined],
  ])('on %s the "rootsource" header is %s', async (path, expected) => {
    const { http, seen } = setUp(() => ({ status: 200 }), path);
    await http.get(`${API}/x`);
    expect(seen[0]?.rootsource).toBe(expected);
  });
});
