import { Button, Group, Stack, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../../core/http/httpClient';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { showVaultToast } from '../../vaultToasts';
import { passwordService } from '../api/passwordService';
import { importFromChosenFile } from '../importFile';
import { createPassword, importPasswords } from '../passwordActions';
import type { PasswordForm } from '../passwordEdits';
import { UNPARSABLE_TITLE, type ImportedEntry } from '../passwordImport';
import { EMPTY_FORM, PasswordFormFields } from './PasswordFormFields';
import { ImportPreview } from './ImportPreview';

function endCreating(selectedId = ''): void {
  const store = useAppStore.getState();
  store.setIsCreatingPassword(false);
  store.setSelectedPasswordId(selectedId);
}

/** The create pane, and the import preview it leads to. */
export function CreatePassword() {
  const client = useQueryClient();
  const [form, setForm] = useState<PasswordForm>(EMPTY_FORM);
  const [imported, setImported] = useState<ImportedEntry[] | null>(null);

  // Kept and shown at once, online or offline; the outbox sends it.
  const save = () => {
    endCreating(createPassword(client, form));
  };

  const chooseFile = async () => {
    try {
      const result = await importFromChosenFile();
      if (result === null) return;
      if (result.ok) setImported(result.entries);
      else showVaultToast({ title: UNPARSABLE_TITLE, message: result.reason, status: 'error', duration: 6000, closable: true });
    } catch (reason) {
      showVaultToast({ title: UNPARSABLE_TITLE, message: failureText(reason), status: 'error', duration: 6000, closable: true });
    }
  };

  if (imported) {
    return (
      <ImportPreview
        entries={imported}
        onCancel={() => setImported(null)}
        onImport={() => {
          setImported(null);
          endCreating();
          // The service's failure shows nothing.
          importPasswords(client, passwordService, imported).catch(() => undefined);
        }}
      />
    );
  }

  return (
    <Stack gap="md" p="lg">
      <Title order={3}>Create Password</Title>
      <PasswordFormFields
        mode="create"
        form={form}
        onChange={setForm}
        onGenerated={() => void recordUsageEvent(USAGE_EVENTS.vaultPasswords.PASSWORD_GENERATED, form.name || 'password-name-undefined')}
      />
      <Group justify="space-between">
        <Button variant="subtle" onClick={() => void chooseFile()}>
          Import File(s)
        </Button>
        <Group>
          <Button variant="default" onClick={() => endCreating()}>
            Cancel
          </Button>
          <Button onClick={save}>
            Save Password
          </Button>
        </Group>
      </Group>
    </Stack>
  );
}
