import { settersFor, type Setters, type SliceFields } from './fields';
import { inDesktopShell } from '../../host/host';

export interface AppFields {
  addFilesFromVaultOpen: boolean;
  analyticsInitialized: boolean;
  appIsActive: boolean;
  badgeCountInitialized: boolean;
  bottomInputIsActive: boolean;
  forceMessageScroll: boolean;
  globalLoadingSpinnerVisible: boolean;
  lastPulledAt: string | null;
  navIsExpanded: boolean;
  osType: string | null;
  percentSyncingFileComplete: number;
  pushNotificationsInitialized: boolean;
  uploadActionFilter: string | null;
  websocketsInitialized: boolean;
}

export const appFields: SliceFields<AppFields> = {
  defaults: () => ({
    addFilesFromVaultOpen: false,
    analyticsInitialized: false,
    appIsActive: true,
    badgeCountInitialized: false,
    bottomInputIsActive: false,
    forceMessageScroll: true,
    globalLoadingSpinnerVisible: false,
    lastPulledAt: null,
    navIsExpanded: inDesktopShell(),
    osType: null,
    percentSyncingFileComplete: 0,
    pushNotificationsInitialized: false,
    uploadActionFilter: null,
    websocketsInitialized: false,
  }),
  persisted: ['bottomInputIsActive', 'forceMessageScroll', 'lastPulledAt', 'navIsExpanded', 'osType', 'uploadActionFilter'],
};

export type AppSlice = AppFields & Setters<AppFields>;

export function createAppSlice(set: (partial: Partial<AppFields>) => void): AppSlice {
  const fields = appFields.defaults();
  return { ...fields, ...settersFor(fields, set) };
}
