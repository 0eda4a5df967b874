import { useQuery } from '@tanstack/react-query';
import { lazy, Suspense, useEffect, useState } from 'react';
import { authService } from '../identity/api/authService';
import { inDesktopShell } from '../core/host/host';
import { CLIENT_VERSION } from '../core/settings/settings';
import { queryKeys } from '../core/state/queryKeys';
import { useSession } from '../core/session/session';
import { updatePrompt } from './versionGate';

const VersionPromptDialog = lazy(() => import('./VersionPromptDialog'));

/** Asks for an update when the published versions are newer than this client (desktop shell only). */
export function VersionGate() {
  const [maybeLater, setMaybeLater] = useState(false);
  const { data } = useQuery({
    queryKey: queryKeys.getLatestAppVersions(),
    queryFn: () => authService.getLatestAppVersions(),
    enabled: inDesktopShell(),
    staleTime: 0,
    gcTime: 0,
    refetchOnReconnect: 'always',
  });
  const prompt = updatePrompt(data, CLIENT_VERSION, maybeLater);

  useEffect(() => {
    useSession.setState({ updatePromptShown: prompt !== null });
  }, [prompt]);

  if (!prompt) return null;
  return (
    <Suspense fallback={null}>
      <VersionPromptDialog prompt={prompt} onMaybeLater={() => setMaybeLater(true)} />
    </Suspense>
  );
}
