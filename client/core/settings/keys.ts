// Every build-time setting the interface reads. The names double as Vite env prefixes, so each key
// reaches `import.meta.env` under its own name and nothing else from the build environment does.
export const SETTING_KEYS = [
  'AUTH_API_BASE_URL',
  'MGMT_API_BASE_URL',
  'WORKSPACE_SERVICE_BASE_URL',
  'WORKSPACE_FILE_SERVICE_BASE_URL',
  'HOUSEHOLD_SERVICE_BASE_URL',
  'VAULT_FILE_SERVICE_BASE_URL',
  'NOTE_SERVICE_BASE_URL',
  'PASSWORD_SERVICE_BASE_URL',
  'ATTACHMENT_API_BASE_URL',
  'EXTERNAL_FILES_API_BASE_URL',
  'PUSH_NOTIFICATION_API_BASE_URL',
  'WEBSOCKET_SERVICE_BASE_URL',
  'PORTAL_URL',
  'IOS_INVITATION_LINK',
  'ANDROID_INVITATION_LINK',
  'FILE_SIZE_LIMIT',
  'PROFILE_PHOTO_SIZE_LIMIT',
  'LOGGING_ENABLED',
  'MS_INSIGHTS_ID',
  'PASSWORD_PUBLIC_KEY',
  'WEBSITE_URL',
  'PRIVACY_POLICY_URL',
  'TERMS_OF_USE_URL',
  'CONTACT_US_URL',
  'ENVIRONMENT',
  'MOCK_NO_CONTENT',
] as const;

export type SettingKey = (typeof SETTING_KEYS)[number];
