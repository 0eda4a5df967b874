// The signed-in user's token set: four local-storage entries, always written together.

export const TOKEN_KEYS = {
  accessToken: 'access_token',
  expiresIn: 'expires_in',
  refreshToken: 'refresh_token',
  issuedAt: 'issued_at',
} as const;

type Listener = () => void;
const listeners = new Set<Listener>();

/** Called after this page writes or clears the token set. */
export function onTokenSetChange(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function notifyTokenSetChange(): void {
  for (const listener of listeners) listener();
}

export function getAccessToken(storage: Storage = localStorage): string | null {
  return storage.getItem(TOKEN_KEYS.accessToken);
}

export function getRefreshToken(storage: Storage = localStorage): string | null {
  return storage.getItem(TOKEN_KEYS.refreshToken);
}

export function isAuthenticated(storage: Storage = localStorage): boolean {
  return Boolean(getAccessToken(storage));
}

/** Writes the whole set; "issued_at" is the local moment of writing, never a time from the service. */
export function writeTokenSet(
  accessToken: string,
  expiresIn: number,
  refreshToken: string,
  storage: Storage = localStorage,
  now: Date = new Date(),
): void {
  storage.setItem(TOKEN_KEYS.accessToken, accessToken);
  storage.setItem(TOKEN_KEYS.expiresIn, String(expiresIn));
  storage.setItem(TOKEN_KEYS.refreshToken, refreshToken);
  storage.setItem(TOKEN_KEYS.issuedAt, now.toString());
  notifyTokenSetChange();
}

/** Whole seconds from "issued_at" to now, truncated towards zero; NaN when unreadable. */
export function tokenAgeSeconds(storage: Storage = localStorage, now: Date = new Date()): number {
  const issuedAt = Date.parse(storage.getItem(TOKEN_KEYS.issuedAt) ?? '');
  return Math.trunc((now.getTime() - issuedAt) / 1000);
}

/**
 * Expired means: a refresh token exists and the age is strictly greater than the lifetime.
 * An age equal to the lifetime is still fresh; without a refresh token nothing ever expires.
 * An unreadable issue time counts as expired, so a damaged set is renewed instead of refusing forever.
 */
export function isTokenExpired(storage: Storage = localStorage, now: Date = new Date()): boolean {
  if (!getRefreshToken(storage)) return false;
  const age = tokenAgeSeconds(storage, now);
  const lifetime = Number(storage.getItem(TOKEN_KEYS.expiresIn));
  if (Number.isNaN(age) || Number.isNaN(lifetime)) return true;
  return age > lifetime;
}
