import { Button, Group, Stack, Title } from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import { failureText } from '../../../core/http/httpClient';
import { mutationKeys } from '../../../core/state/queryKeys';
import { useAppStore } from '../../../core/state/store/appStore';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { ConfirmDelete } from '../../components/viewer/DeleteFilesConfirm';
import { showVaultToast } from '../../vaultToasts';
import type { DeletePasswordVariables } from '../api/registerPasswordOperations';
import { readStoredPassword } from '../passwordCipher';
import type { PasswordForm } from '../passwordEdits';
import { saveEditedPassword } from '../passwordActions';
import type { PasswordEntry } from '../passwordRecords';
import { PasswordFormFields } from './PasswordFormFields';
import { PasswordView } from './PasswordView';

const isBlank = (entry: PasswordEntry) => !entry.name && !entry.website_url && !entry.password && !entry.password_notes;

/** The selected entry: its view, or its edit form (at once for an entry without any content). */
export function PasswordDetails({ entry }: { entry: PasswordEntry }) {
  const client = useQueryClient();
  const id = String(entry.password_id);
  const plain = useMemo(() => readStoredPassword(entry.password), [entry.password]);
  const formOf = (): PasswordForm => ({
    name: entry.name ?? '',
    website_url: entry.website_url ?? '',
    user_name: entry.user_name ?? '',
    password: plain.ok ? plain.password : '',
    password_notes: entry.password_notes ?? '',
  });
  // While editing, the form; null while viewing.
  const [form, setForm] = useState<PasswordForm | null>(() => (isBlank(entry) ? formOf() : null));
  const [confirming, setConfirming] = useState(false);
  const remove = useMutation<unknown, unknown, DeletePasswordVariables>({ mutationKey: mutationKeys.deletePassword });

  useEffect(() => {
    void recordUsageEvent(USAGE_EVENTS.vaultPasswords.PASSWORD_VIEWED, id);
  }, [id]);

  const save = () => {
    if (!form) return;
    setForm(null);
    saveEditedPassword(client, entry, plain.ok ? plain.password : null, form);
  };

  const confirmDelete = () => {
    setConfirming(false);
    useAppStore.getState().setSelectedPasswordId('');
    remove.mutate(
      { passwordId: id },
      { onError: (error) => showVaultToast({ message: failureText(error), status: 'error', duration: 6000, closable: true }) },
    );
  };

  if (!form) return <PasswordView entry={entry} plain={plain} onEdit={() => setForm(formOf())} />;
  return (
    <Stack gap="md" p="lg">
      <Group justify="space-between">
        <Title order={3}>Edit Password</Title>
        <Button color="red" variant="subtle" onClick={() => setConfirming(true)}>
          Delete Password
        </Button>
      </Group>
      <PasswordFormFields mode="edit" form={form} onChange={setForm} />
      <Group justify="flex-end">
        <Button variant="default" onClick={() => setForm(null)}>
          Cancel
        </Button>
        <Button onClick={save}>Save Password</Button>
      </Group>
      {confirming && (
        <ConfirmDelete
          title="Are you sure?"
          text="Deleting this password is permanent and cannot be undone."
          onCancel={() => setConfirming(false)}
          onConfirm={confirmDelete}
        />
      )}
    </Stack>
  );
}
