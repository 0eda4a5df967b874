import { Button, Group, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText, UNEXPECTED_ERROR } from '../../../core/http/httpClient';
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
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [imported, setImported] = useState<ImportedEntry[] | null>(null);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const id = await createPassword(client, passwordService, form);
      if (id === null) setError(UNEXPECTED_ERROR);
      else endCreating(id);
    } catch {
      setError(UNEXPECTED_ERROR);
    } finally {
      setSaving(false);
    }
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
      {error && (
        <Text c="red" size="sm" role="alert">
          {error}
        </Text>
      )}
      <Group justify="space-between">
        <Button variant="subtle" onClick={() => void chooseFile()}>
          Import File(s)
        </Button>
        <Group>
          <Button variant="default" onClick={() => endCreating()}>
            Cancel
          </Button>
          <Button loading={saving} onClick={() => void save()}>
            Save Password
          </Button>
        </Group>
      </Group>
    </Stack>
  );
}
