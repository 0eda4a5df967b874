import { onlineManager } from '@tanstack/react-query';
import { useSyncExternalStore } from 'react';

/** The connectivity the query cache works by (the shell keeps it in step with the web view). */
export function useOnline(): boolean {
  return useSyncExternalStore(
    (onChange) => onlineManager.subscribe(onChange),
    () => onlineManager.isOnline(),
  );
}
