import { Button, Group, Stack, Text, TextInput, Title } from '@mantine/core';
import { useState } from 'react';
import { useVaultActions } from '../../hooks/useVaultActions';
import { formatSize } from '../../sizeFormat';
import { LabelledField } from '../LabelledField';
import type { VaultFolder } from '../../vaultRecords';
import { showVaultToast } from '../../vaultToasts';
import { errorMessage, folderSize } from './folderRules';

function Detail({ label, value }: { label: string; value: string | number }) {
  return (
    <LabelledField label={label}>
      <Text>{value}</Text>
    </LabelledField>
  );
}

/** The folder's details, where it is renamed. */
export function FolderDetails({ folder, onBack }: { folder: VaultFolder; onBack: () => void }) {
  const actions = useVaultActions();
  const current = folder.name ?? '';
  const [name, setName] = useState(current);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await actions.renameFolder({ categoryId: String(folder.category_id), name });
    } catch (failure) {
      const message = errorMessage(failure);
      setError(message);
      showVaultToast({ title: 'Unable to rename folder.', message: `Error: ${message}`, status: 'error', duration: 3000, position: 'bottom-center' });
    } finally {
      setSaving(false);
    }
  };

  return (
    <Stack p="lg" gap="lg" maw={520}>
      <Group justify="space-between">
        <Title order={3}>Folder Details</Title>
        <Button variant="subtle" onClick={onBack}>
          Back
        </Button>
      </Group>
      <TextInput label="Folder Name" placeholder="Name" value={name} error={error} onChange={(event) => setName(event.currentTarget.value)} />
      <Detail label="Number of Files" value={folder.files.length} />
      <Detail label="Size" value={formatSize(folderSize(folder))} />
      <Detail label="Created" value={folder.date_created || 'N/A'} />
      <Group>
        <Button onClick={() => void save()} disabled={name === current} loading={saving}>
          Save Changes
        </Button>
      </Group>
    </Stack>
  );
}
