import { appFields } from './appSlice';
import { deviceFields } from './deviceSlice';
import type { SliceFields } from './fields';
import { filesFields } from './filesSlice';
import { notesFields, passwordsFields, peopleFields } from './peopleSlices';
import { vaultFields } from './vaultSlice';
import { workspaceFields } from './workspaceSlice';

export const APP_STATE_KEY = 'app-state';
export const APP_STATE_VERSION = 0;

// Everything but the device description falls back to its defaults when nobody is signed in.
const RESET_ON_SIGN_OUT: SliceFields<object>[] = [
  appFields,
  filesFields,
  notesFields,
  passwordsFields,
  peopleFields,
  vaultFields,
  workspaceFields,
] as SliceFields<object>[];

export const PERSISTED_FIELDS: readonly string[] = [...RESET_ON_SIGN_OUT, deviceFields as SliceFields<object>].flatMap(
  (slice) => slice.persisted as readonly string[],
);

export function signedOutDefaults(): Record<string, unknown> {
  return Object.assign({}, ...RESET_ON_SIGN_OUT.map((slice) => slice.defaults())) as Record<string, unknown>;
}

/** The fields written to `app-state`. */
export function persistedPart(state: object): Record<string, unknown> {
  const source = state as Record<string, unknown>;
  return Object.fromEntries(PERSISTED_FIELDS.filter((key) => key in source).map((key) => [key, source[key]]));
}

/**
 * The restored state: signed in, the current state overlaid with the stored fields (only fields that
 * are persisted at all, so a damaged value cannot plant others); signed out, the current state
 * overlaid with the defaults, so nothing of a signed-out user's interface survives.
 */
export function mergeRestoredState<S extends object>(stored: unknown, current: S, signedIn: boolean): S {
  if (!signedIn) return { ...current, ...signedOutDefaults() };
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return current;
  return { ...current, ...persistedPart(stored) };
}
