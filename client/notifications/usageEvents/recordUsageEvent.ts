import { settings } from '../../core/settings/settings';
import { useAppStore } from '../../core/state/store/appStore';
import { userProfileService } from '../../identity/api/userProfileService';
import { createUsageEventRecorder } from './usageEvents';

/** Records a usage event on the people service (only when LOGGING_ENABLED is "true"). */
export const recordUsageEvent = createUsageEventRecorder({
  loggingEnabled: settings.LOGGING_ENABLED,
  send: (record) => userProfileService.trackEvent(record),
  context: () => useAppStore.getState().userEventData,
  online: () => navigator.onLine,
});
