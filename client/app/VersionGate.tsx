import { Button, Group, Modal, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { authService } from '../identity/api/authService';
import { inDesktopShell, openExternal } from '../core/host/host';
import { CLIENT_VERSION, settings } from '../core/settings/settings';
import { queryKeys } from '../core/state/queryKeys';
import { useSession } from '../core/session/session';
import { updatePrompt } from './versionGate';

const TEXTS = {
  required: {
    title: 'The latest version of TALVO is required',
    body: 'Please visit the website to install this version',
  },
  recommended: {
    title: 'An updated version of TALVO is available',
    body: 'You can install the latest version from the website',
  },
} as const;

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
  const goToWebsite = () => {
    if (settings.WEBSITE_URL) void openExternal(settings.WEBSITE_URL).catch(() => undefined);
  };
  return (
    <Modal
      opened
      onClose={() => undefined}
      withCloseButton={false}
      closeOnClickOutside={false}
      closeOnEscape={false}
      centered
      title={TEXTS[prompt].title}
    >
      <Text mb="lg">{TEXTS[prompt].body}</Text>
      <Group justify="flex-end">
        {prompt === 'recommended' && (
          <Button variant="default" onClick={() => setMaybeLater(true)}>
            Maybe Later
          </Button>
        )}
        <Button onClick={goToWebsite}>Go to Website</Button>
      </Group>
    </Modal>
  );
}
