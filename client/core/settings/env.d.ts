import type { SettingKey } from './keys';

declare global {
  // Settings arrive as text, or not at all when the profile leaves them out.
  // eslint-disable-next-line @typescript-eslint/no-empty-object-type
  interface ImportMetaEnv extends Readonly<Partial<Record<SettingKey, string>>> {}
}
