import { useCallback } from 'react';
import { openExternal } from '../../core/host/host';
import { settings } from '../../core/settings/settings';

/** Opens the support page in the system browser (a new window outside the desktop shell). */
export function useRequestSupport(): () => void {
  return useCallback(() => {
    if (settings.CONTACT_US_URL) void openExternal(settings.CONTACT_US_URL).catch(() => undefined);
  }, []);
}
