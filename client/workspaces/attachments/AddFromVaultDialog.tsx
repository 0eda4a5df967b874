// "Add From Vault": the vault's folders and available files with a search; the chosen files join
// the composer's queue.
import { Button, Checkbox, Group, Modal, ScrollArea, Stack, Text, TextInput } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { queryKeys } from '../../core/state/queryKeys';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { isClientMadeId } from '../../vault/fileIds';
import { searchIndexOf } from '../../vault/search';
import { formatSize } from '../../vault/sizeFormat';
import { sortFolders } from '../../vault/vaultList';
import { FILE_STATUS, type VaultFile, type VaultList } from '../../vault/vaultRecords';
import { addVaultFilesToComposerQueue } from './composerQueue';

/** Pure. The folders with their attachable files (available, stored) matching the term; empty folders left out. */
export function attachableVaultFiles(list: VaultList | undefined, term: string): { name: string; files: VaultFile[] }[] {
  const needle = term.trim().toLowerCase();
  return sortFolders(list ?? []).flatMap((folder) => {
    const files = folder.files.filter(
      (file) =>
        file.status?.description === FILE_STATUS.available &&
        !isClientMadeId(file.file_id) &&
        (needle === '' || searchIndexOf(file, folder.name).includes(needle)),
    );
    return files.length ? [{ name: folder.name ?? '', files }] : [];
  });
}

export function AddFromVaultDialog({ onClose }: { onClose: () => void }) {
  const client = useQueryClient();
  const { data } = useQuery<VaultList>({ queryKey: queryKeys.getVaultFiles() });
  const [term, setTerm] = useState('');
  useReturnFocus();
  const [chosen, setChosen] = useState<Map<string, VaultFile>>(new Map());
  const folders = useMemo(() => attachableVaultFiles(data, term), [data, term]);

  const toggle = (file: VaultFile) =>
    setChosen((current) => {
      const next = new Map(current);
      const id = String(file.file_id);
      if (next.has(id)) next.delete(id);
      else next.set(id, file);
      return next;
    });
  const add = () => {
    addVaultFilesToComposerQueue(client, [...chosen.values()]);
    onClose();
  };

  return (
    <Modal opened onClose={onClose} title="Add From Vault" size="lg" centered>
      <Stack>
        <TextInput placeholder="Search" aria-label="Search the vault" value={term} onChange={(event) => setTerm(event.currentTarget.value)} />
        <ScrollArea h={360}>
          <Stack gap="sm">
            {folders.length === 0 && (
              <Text size="sm" c="dimmed">
                No files match the current search criteria.
              </Text>
            )}
            {folders.map((folder, index) => (
              <Stack key={`${folder.name}-${index}`} gap={4}>
                <Text size="sm" fw={600}>
                  {folder.name}
                </Text>
                {folder.files.map((file) => (
                  <Checkbox
                    key={String(file.file_id)}
                    checked={chosen.has(String(file.file_id))}
                    onChange={() => toggle(file)}
                    label={
                      <Group gap="xs" wrap="nowrap">
                        <Text size="sm">{file.name ?? ''}</Text>
                        <Text size="xs" c="dimmed">
                          {formatSize(file.size ?? 0)}
                        </Text>
                      </Group>
                    }
                  />
                ))}
              </Stack>
            ))}
          </Stack>
        </ScrollArea>
        <Group justify="flex-end">
          <Button disabled={chosen.size === 0} onClick={add}>{`Add ${chosen.size} Files`}</Button>
        </Group>
      </Stack>
    </Modal>
  );
}
