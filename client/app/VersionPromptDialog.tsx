import { Button, Group, Modal, Text } from '@mantine/core';
import { openExternal } from '../core/host/host';
import { settings } from '../core/settings/settings';
import type { UpdatePrompt } from './versionGate';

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

/** The update prompt; a chunk of its own, as few starts ever show it. */
export default function VersionPromptDialog({ prompt, onMaybeLater }: { prompt: NonNullable<UpdatePrompt>; onMaybeLater: () => void }) {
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
          <Button variant="default" onClick={onMaybeLater}>
            Maybe Later
          </Button>
        )}
        <Button onClick={goToWebsite}>Go to Website</Button>
      </Group>
    </Modal>
  );
}
