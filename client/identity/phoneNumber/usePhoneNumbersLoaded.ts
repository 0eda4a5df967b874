import { useEffect, useSyncExternalStore } from 'react';
import { loadPhoneNumbers, onPhoneNumbersLoaded, phoneNumbersLoaded } from './phoneNumbers';

/** Whether the numbering metadata is in; asks for it on mount and renders again once it arrives. */
export function usePhoneNumbersLoaded(): boolean {
  const loaded = useSyncExternalStore(onPhoneNumbersLoaded, phoneNumbersLoaded);
  useEffect(() => {
    if (!loaded) void loadPhoneNumbers().catch(() => undefined);
  }, [loaded]);
  return loaded;
}
