import { Box, Button, Group, Image, Modal, Paper, ScrollArea, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { useReturnFocus } from '../../../core/ui/useReturnFocus';
import { useVaultUploadQueue } from '../../hooks/useVaultUploads';
import { formatSize } from '../../sizeFormat';
import type { QueuedFile } from '../../upload/queueIntake';
import { startVaultUpload } from '../../upload/startVaultUpload';
import { canUpload, syncFormEntries, tooManyFilesLine, uploadButtonLabel, type FormEntry } from '../../upload/uploadForm';
import { clearVaultQueue, removeFromVaultQueue } from '../../upload/vaultUploadQueue';
import { useBlobSource } from '../tiles/objectUrls';

const TILE = 72;

/** A picture shows its own bytes (its preview); anything else its extension. */
function PreviewTile({ file, extension }: { file: QueuedFile; extension: string }) {
  const showBytes = useBlobSource(file.preview);
  return (
    <Paper withBorder radius="sm" w={TILE} h={TILE} style={{ overflow: 'hidden', flexShrink: 0, display: 'grid', placeItems: 'center' }}>
      {file.preview ? (
        <Image ref={showBytes} alt="" w={TILE} h={TILE} fit="cover" />
      ) : (
        <Text size="xs" fw={700} c="dimmed" tt="uppercase">
          {extension.replace(/^\./, '')}
        </Text>
      )}
    </Paper>
  );
}

interface UploadFilesFormProps {
  /** The open folder; the form waits until one is open. */
  categoryId: string | null;
  /** Called when an upload has been started (the folder view goes back to its "createdDate" order). */
  onUploadStarted?: () => void;
}

/** The "Upload Files" dialog over the vault's upload queue; closing it empties the queue. */
export function UploadFilesForm({ categoryId, onUploadStarted }: UploadFilesFormProps) {
  const client = useQueryClient();
  const queue = useVaultUploadQueue();
  const [edited, setEdited] = useState<Record<string, FormEntry>>({});
  const entries = useMemo(() => syncFormEntries(Object.values(edited), queue), [edited, queue]);
  const count = queue.length;
  const totalSize = queue.reduce((sum, file) => sum + file.size, 0);
  const tooMany = tooManyFilesLine(count);
  const open = count > 0 && categoryId !== null;
  useReturnFocus(open);

  const edit = (entry: FormEntry, change: Partial<FormEntry>) => setEdited((all) => ({ ...all, [entry.id]: { ...entry, ...change } }));
  const close = () => {
    setEdited({});
    clearVaultQueue();
  };
  const upload = () => {
    if (!categoryId || !canUpload(count)) return;
    startVaultUpload({ client, queue, entries, categoryId });
    setEdited({});
    onUploadStarted?.();
  };

  return (
    <Modal opened={open} onClose={close} title="Upload Files" size="xl" centered>
      <Group align="flex-start" wrap="nowrap" gap="xl">
        <Stack gap="sm" w={180} style={{ flexShrink: 0 }}>
          <Box>
            <Text size="sm" c="dimmed">
              Number of Files
            </Text>
            <Text fw={600}>{count}</Text>
          </Box>
          <Box>
            <Text size="sm" c="dimmed">
              Upload Size
            </Text>
            <Text fw={600}>{formatSize(totalSize)}</Text>
          </Box>
          {tooMany && (
            <Text size="sm" c="red" role="alert">
              {tooMany}
            </Text>
          )}
        </Stack>
        <Stack gap="md" style={{ flex: 1, minWidth: 0 }}>
          <ScrollArea.Autosize mah="60vh" offsetScrollbars>
            <Stack gap="md">
              {entries.map((entry, i) => {
                const file = queue[i];
                if (!file) return null;
                return (
                  <Group key={entry.id} align="flex-start" wrap="nowrap" data-testid="upload-entry">
                    <Stack gap={4} align="center">
                      <PreviewTile file={file} extension={entry.extension} />
                      <Text size="xs" c="dimmed">
                        {formatSize(file.size)}
                      </Text>
                    </Stack>
                    <Stack gap={6} style={{ flex: 1, minWidth: 0 }}>
                      <TextInput
                        aria-label="File name"
                        placeholder="Enter Name"
                        value={entry.name}
                        onChange={(event) => edit(entry, { name: event.currentTarget.value })}
                        rightSection={<Text size="sm" c="dimmed">{entry.extension}</Text>}
                        rightSectionWidth={Math.max(48, entry.extension.length * 9 + 16)}
                      />
                      <Textarea
                        aria-label="Description"
                        placeholder="Description"
                        autosize
                        minRows={1}
                        value={entry.description}
                        onChange={(event) => edit(entry, { description: event.currentTarget.value })}
                      />
                    </Stack>
                    <Button variant="subtle" color="red" size="compact-sm" onClick={() => removeFromVaultQueue(entry.id)}>
                      Remove
                    </Button>
                  </Group>
                );
              })}
            </Stack>
          </ScrollArea.Autosize>
          <Group justify="flex-end">
            <Button onClick={upload} disabled={!canUpload(count)}>
              {uploadButtonLabel(count)}
            </Button>
          </Group>
        </Stack>
      </Group>
    </Modal>
  );
}
