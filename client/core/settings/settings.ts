import type { SettingKey } from './keys';

export type Settings = Readonly<Partial<Record<SettingKey, string>>>;

// Fixed when the bundle is built. Static references so the bundler inlines each value.
export const settings: Settings = Object.freeze({
  AUTH_API_BASE_URL: import.meta.env.AUTH_API_BASE_URL,
  MGMT_API_BASE_URL: import.meta.env.MGMT_API_BASE_URL,
  WORKSPACE_SERVICE_BASE_URL: import.meta.env.WORKSPACE_SERVICE_BASE_URL,
  WORKSPACE_FILE_SERVICE_BASE_URL: import.meta.env.WORKSPACE_FILE_SERVICE_BASE_URL,
  HOUSEHOLD_SERVICE_BASE_URL: import.meta.env.HOUSEHOLD_SERVICE_BASE_URL,
  VAULT_FILE_SERVICE_BASE_URL: import.meta.env.VAULT_FILE_SERVICE_BASE_URL,
  NOTE_SERVICE_BASE_URL: import.meta.env.NOTE_SERVICE_BASE_URL,
  PASSWORD_SERVICE_BASE_URL: import.meta.env.PASSWORD_SERVICE_BASE_URL,
  ATTACHMENT_API_BASE_URL: import.meta.env.ATTACHMENT_API_BASE_URL,
  EXTERNAL_FILES_API_BASE_URL: import.meta.env.EXTERNAL_FILES_API_BASE_URL,
  PUSH_NOTIFICATION_API_BASE_URL: import.meta.env.PUSH_NOTIFICATION_API_BASE_URL,
  WEBSOCKET_SERVICE_BASE_URL: import.meta.env.WEBSOCKET_SERVICE_BASE_URL,
  PORTAL_URL: import.meta.env.PORTAL_URL,
  IOS_INVITATION_LINK: import.meta.env.IOS_INVITATION_LINK,
  ANDROID_INVITATION_LINK: import.meta.env.ANDROID_INVITATION_LINK,
  FILE_SIZE_LIMIT: import.meta.env.FILE_SIZE_LIMIT,
  PROFILE_PHOTO_SIZE_LIMIT: import.meta.env.PROFILE_PHOTO_SIZE_LIMIT,
  LOGGING_ENABLED: import.meta.env.LOGGING_ENABLED,
  MS_INSIGHTS_ID: import.meta.env.MS_INSIGHTS_ID,
  PASSWORD_PUBLIC_KEY: import.meta.env.PASSWORD_PUBLIC_KEY,
  WEBSITE_URL: import.meta.env.WEBSITE_URL,
  PRIVACY_POLICY_URL: import.meta.env.PRIVACY_POLICY_URL,
  TERMS_OF_USE_URL: import.meta.env.TERMS_OF_USE_URL,
  CONTACT_US_URL: import.meta.env.CONTACT_US_URL,
  VIDEO_EMBED_HOSTS: import.meta.env.VIDEO_EMBED_HOSTS,
  VIDEO_EMBED_URL: import.meta.env.VIDEO_EMBED_URL,
  POST_CARD_HOSTS: import.meta.env.POST_CARD_HOSTS,
  MAP_SEARCH_URL: import.meta.env.MAP_SEARCH_URL,
  ENVIRONMENT: import.meta.env.ENVIRONMENT,
  MOCK_NO_CONTENT: import.meta.env.MOCK_NO_CONTENT,
  PASSWORD_CLIPBOARD_CLEAR_SECONDS: import.meta.env.PASSWORD_CLIPBOARD_CLEAR_SECONDS,
});

/** The build mode: "development" under the dev server, "production" in a built bundle. */
export const buildMode: 'development' | 'production' = import.meta.env.DEV ? 'development' : 'production';

/** The interface bundle's own version, shown in the navigation bar and sent with usage events. */
export const CLIENT_VERSION = '2.6.5';

/** Switches are on only for the exact text "true". */
export function isSwitchOn(value: string | undefined): boolean {
  return value === 'true';
}

const BYTES_PER_MIB = 1048576;

/** Size in MiB rounded to two decimals, as the attachment limit compares it. */
export function sizeInMiBRounded(bytes: number): number {
  return Math.round((bytes / BYTES_PER_MIB) * 100) / 100;
}

/** An attachment may be at most `limit` MiB (FILE_SIZE_LIMIT) after rounding; a limit that is not a number enforces nothing. */
export function withinAttachmentLimit(bytes: number, limit: string | undefined): boolean {
  const max = limit ? Number(limit) : Number.NaN;
  return !(sizeInMiBRounded(bytes) > max);
}

/** The largest profile photo in MiB (PROFILE_PHOTO_SIZE_LIMIT); 10 when the setting is absent. */
export function profilePhotoLimitMiB(limit: string | undefined): number {
  if (limit === undefined) return 10;
  return limit ? Number(limit) : Number.NaN;
}

/** A profile photo is refused when its size in MiB (unrounded) exceeds the limit. */
export function exceedsProfilePhotoLimit(bytes: number, limit: string | undefined): boolean {
  return bytes / BYTES_PER_MIB > profilePhotoLimitMiB(limit);
}
