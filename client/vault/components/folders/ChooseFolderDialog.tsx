import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { Button, Group, Modal, Radio, ScrollArea, Stack, Text, TextInput } from '@mantine/core';
import { useState } from 'react';
import { useVaultFiles } from '../../hooks/useVaultFiles';
import { moveTargets } from './folderRules';

interface ChooseFolderDialogProps {
  /** "Change Vault Folder" for vault files, "Save in Vault" for workspace files. */
  action: string;
  /** The folder the files are in, which is not offered. */
  excludedCategoryId?: string | null;
  onClose: () => void;
  /** Resolves when done; the dialog stays open while it runs. */
  onChoose: (categoryId: string) => Promise<void>;
}

/** Picks a named folder of the vault, searchable. */
export function ChooseFolderDialog({ action, excludedCategoryId, onClose, onChoose }: ChooseFolderDialogProps) {
  useReturnFocus();
  const { data: list = [] } = useVaultFiles();
  const [term, setTerm] = useState('');
  const [chosen, setChosen] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const folders = moveTargets(list, term, excludedCategoryId);

  const choose = async () => {
    if (!chosen) return;
    setBusy(true);
    try {
      await onChoose(chosen);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal opened onClose={onClose} title={action} centered>
      <Stack gap="sm">
        <TextInput placeholder="Search" aria-label="Search" value={term} onChange={(event) => setTerm(event.currentTarget.value)} />
        <ScrollArea.Autosize mah={320}>
          <Radio.Group value={chosen} onChange={setChosen} aria-label="Folders">
            <Stack gap="xs" py="xs">
              {folders.map((folder) => (
                <Radio key={String(folder.category_id)} value={String(folder.category_id)} label={folder.name} />
              ))}
              {folders.length === 0 && (
                <Text size="sm" c="dimmed">
                  No Folders
                </Text>
              )}
            </Stack>
          </Radio.Group>
        </ScrollArea.Autosize>
        <Group justify="flex-end">
          <Button onClick={() => void choose()} disabled={!chosen} loading={busy}>
            {action}
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
