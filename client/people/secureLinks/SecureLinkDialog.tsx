import { ActionIcon, Button, Group, Modal, Pill, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { writeClipboardText } from '../../core/host/host';
import { settings } from '../../core/settings/settings';
import { useAppStore } from '../../core/state/store/appStore';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { ownUserId } from '../../identity/api/myUserProfileQuery';
import { PhoneNumberField } from '../../identity/components/PhoneNumberField';
import { formatInternational, isValidNumber } from '../../identity/phoneNumber/phoneNumbers';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { showVaultToast } from '../../vault/vaultToasts';
import { externalFileService } from './externalFileService';
import { addRecipient, removeRecipient, secureLinkEvent, secureLinkUrl, sharedFileEntries } from './secureLinkRules';

/** "Create Secure Link": recipients by mobile number, then the link to copy. Open while the store names files. */
export function SecureLinkDialog() {
  const client = useQueryClient();
  const wide = useLayoutMode() === 'wide';
  const files = useAppStore((s) => s.secureLinkFiles);
  const [number, setNumber] = useState('');
  const [recipients, setRecipients] = useState<readonly string[]>([]);
  const [link, setLink] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  useReturnFocus(files !== null);

  const close = () => {
    const store = useAppStore.getState();
    if (link !== null) {
      store.setMultiSelectedFiles([]);
      store.setMultiSelectEnabled(false);
    }
    store.setSecureLinkFiles(null);
    setLink(null);
    setRecipients([]);
    setNumber('');
  };

  const add = () => {
    setRecipients((list) => addRecipient(list, number));
    if (isValidNumber(number)) setNumber('');
  };

  const create = async () => {
    if (!files || recipients.length === 0 || busy) return;
    const event = secureLinkEvent(files);
    const entries = sharedFileEntries(files, ownUserId(client) ?? '');
    void recordUsageEvent(event.action, event.value);
    setBusy(true);
    try {
      const answer = await externalFileService.createLink({ mobile_numbers: recipients, files: entries });
      setLink(secureLinkUrl(settings.PORTAL_URL ?? '', answer.link_id));
    } catch {
      // The dialog stays at the recipients, as they were.
    } finally {
      setBusy(false);
    }
  };

  const copy = () => {
    if (link === null) return;
    void writeClipboardText(link)
      .then(() =>
        showVaultToast({ title: 'Link Copied', message: 'A secure link was copied to your clipboard', status: 'success', duration: 6000, position: 'top-center' }),
      )
      .catch(() => undefined);
  };

  return (
    <Modal
      opened={files !== null}
      onClose={close}
      title="Create Secure Link"
      fullScreen={!wide}
      centered
      // Above the file viewer it is opened from, which is a modal of its own mounted after this one.
      zIndex={400}
      styles={{ content: wide ? { maxHeight: '75vh' } : undefined }}
    >
      {link === null ? (
        <Stack gap="md">
          <Title order={4}>Recipient(s)</Title>
          <Text size="sm">Enter the mobile number(s) of the person(s) who will receive the secure link.</Text>
          <Group align="flex-end" wrap="nowrap" gap="xs">
            <div style={{ flex: 1 }}>
              <PhoneNumberField value={number} onChange={setNumber} onSubmit={add} placeholder="Mobile Number" />
            </div>
            <ActionIcon size="lg" aria-label="Add recipient" disabled={!isValidNumber(number)} onClick={add}>
              +
            </ActionIcon>
          </Group>
          {recipients.length > 0 && (
            <Group gap="xs" aria-label="Recipients">
              {recipients.map((recipient, index) => (
                <Pill
                  key={`${recipient}-${index}`}
                  withRemoveButton
                  removeButtonProps={{ 'aria-label': `Remove ${formatInternational(recipient)}` }}
                  onRemove={() => setRecipients((list) => removeRecipient(list, index))}
                >
                  {formatInternational(recipient)}
                </Pill>
              ))}
            </Group>
          )}
          {!wide && (
            <Text size="sm" c="dimmed">
              The recipient(s) of this secure link will be identified by mobile number and asked to enter an SMS code for security to access files.
            </Text>
          )}
          <Button disabled={recipients.length === 0} loading={busy} onClick={() => void create()}>
            Create Link
          </Button>
        </Stack>
      ) : (
        <Stack gap="md">
          <Text fw={600}>A secure link has been created</Text>
          <Text data-testid="secure-link" style={{ overflowWrap: 'anywhere' }}>
            {link}
          </Text>
          <Button onClick={copy}>Copy Link</Button>
          {wide && (
            <Button variant="default" onClick={close}>
              Done
            </Button>
          )}
        </Stack>
      )}
    </Modal>
  );
}
