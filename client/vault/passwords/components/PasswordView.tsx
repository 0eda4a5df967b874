import { ActionIcon, Button, Group, Stack, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { clearClipboardIfUnchanged, clipboardClearable, openExternal, writeClipboardText } from '../../../core/host/host';
import { useAppStore } from '../../../core/state/store/appStore';
import { failureText } from '../../../core/http/httpClient';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { LabelledField } from '../../components/LabelledField';
import { showVaultToast } from '../../vaultToasts';
import { CLEAR_AFTER_MS, copyAndClearLater } from '../clipboardClearing';
import type { DecryptResult } from '../passwordCipher';
import { passwordTitle } from '../passwordList';
import type { PasswordEntry } from '../passwordRecords';
import { EyeIcon } from './EyeIcon';
import { PasswordAvatar } from './PasswordAvatar';

const EVENTS = USAGE_EVENTS.vaultPasswords;

/** "Go" opens the address with the system, as https unless it names https itself. */
export function websiteTarget(url: string): string {
  return url.includes('https') ? url : `https://${url}`;
}

const CLIPBOARD = { write: writeClipboardText, clearable: clipboardClearable, clearIfUnchanged: clearClipboardIfUnchanged };

async function copy(text: string, what: 'Username' | 'Password'): Promise<void> {
  try {
    const clearing = what === 'Password' ? await copyAndClearLater(CLIPBOARD, text) : (await writeClipboardText(text), false);
    // The promise of clearing is a second sentence: it stays up long enough to be read.
    const message = `${what} copied to clipboard.${clearing ? ` It will be cleared from the clipboard in ${CLEAR_AFTER_MS / 1000} seconds.` : ''}`;
    showVaultToast({ title: 'Copied', message, status: 'success', duration: clearing ? 5000 : 2000, closable: true });
  } catch (error) {
    showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true });
  }
}

export function PasswordView({ entry, plain, onEdit }: { entry: PasswordEntry; plain: DecryptResult; onEdit: () => void }) {
  const [shown, setShown] = useState(false);
  const id = String(entry.password_id);
  const website = entry.website_url ?? '';
  const userName = entry.user_name ?? '';
  const password = plain.ok ? plain.password : '';

  return (
    <Stack gap="lg" p="lg">
      <Group justify="space-between" wrap="nowrap">
        <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
          <PasswordAvatar entry={entry} size={48} />
          <Title order={3} data-testid="password-view-title" style={{ overflowWrap: 'anywhere' }}>
            {passwordTitle(entry)}
          </Title>
        </Group>
        <Button variant="default" onClick={onEdit}>
          Edit Details
        </Button>
      </Group>
      <LabelledField label="Website">
        <Group justify="space-between" wrap="nowrap">
          <Text style={{ overflowWrap: 'anywhere' }}>{website || 'None'}</Text>
          <Button size="xs" variant="light" disabled={!website} onClick={() => void openExternal(websiteTarget(website))}>
            Go
          </Button>
        </Group>
      </LabelledField>
      <LabelledField label="Username">
        <Group justify="space-between" wrap="nowrap">
          <Text style={{ overflowWrap: 'anywhere' }}>{userName}</Text>
          <Button size="xs" variant="light" aria-label="Copy Username" disabled={!userName} onClick={() => void copy(userName, 'Username')}>
            Copy
          </Button>
        </Group>
      </LabelledField>
      <LabelledField label="Password">
        <Group justify="space-between" wrap="nowrap">
          {plain.ok ? (
            <Text ff="monospace" data-testid="password-value" style={{ overflowWrap: 'anywhere' }}>
              {shown ? password : '•'.repeat(Math.max(password.length, 8))}
            </Text>
          ) : (
            <Text c="red" data-testid="password-value">
              This password cannot be read.
            </Text>
          )}
          <Group gap="xs" wrap="nowrap">
            <ActionIcon
              variant="subtle"
              aria-label="Show Password"
              aria-pressed={shown}
              disabled={!plain.ok}
              onClick={() => {
                setShown((value) => !value);
                void recordUsageEvent(EVENTS.PASSWORD_REVEALED, id);
              }}
            >
              <EyeIcon crossed={shown} />
            </ActionIcon>
            <Button
              size="xs"
              variant="light"
              aria-label="Copy Password"
              disabled={!password}
              onClick={() => {
                void recordUsageEvent(EVENTS.PASSWORD_COPIED, id);
                void copy(password, 'Password');
              }}
            >
              Copy
            </Button>
          </Group>
        </Group>
      </LabelledField>
      <LabelledField label="Notes">
        <Text style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>{entry.password_notes || 'None'}</Text>
      </LabelledField>
      <Group justify="flex-end" pt="md" style={{ borderTop: '1px solid var(--mantine-color-gray-3)' }}>
        <Button variant="light" onClick={() => useAppStore.getState().setShareRequest({ kind: 'password', items: [{ ...entry }] })}>
          Share Password
        </Button>
      </Group>
    </Stack>
  );
}
