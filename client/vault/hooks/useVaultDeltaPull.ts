import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { pullVaultChanges } from '../deltaPull';

/** Mounted by the Vault page: a delta pull when it opens and whenever the window becomes active again. */
export function useVaultDeltaPull(): void {
  const client = useQueryClient();
  const active = useAppStore((s) => s.appIsActive);
  useEffect(() => {
    if (active) void pullVaultChanges(client);
  }, [active, client]);
}
