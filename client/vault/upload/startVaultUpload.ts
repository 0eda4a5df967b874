// The upload button of the "Upload Files" form.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { trackException } from '../../notifications/telemetry/telemetry';
import { USAGE_EVENTS, uploadEventName, type UploadSource } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { runRegisteredMutation } from '../api/folderOperations';
import { showVaultToast, VAULT_TEXTS } from '../vaultToasts';
import { fileCreationElement, type CreateVaultFilesVariables, type UploadFile } from './createVaultFilesMutation';
import type { QueuedFile } from './queueIntake';
import { finalNames, type FormEntry } from './uploadForm';

/** The queued files under their final names, with the descriptions of their entries. */
export function filesToUpload(queue: readonly QueuedFile[], entries: readonly FormEntry[]): UploadFile[] {
  const byId = new Map(entries.map((e) => [e.id, e]));
  const ordered = queue.map((file) => byId.get(file.correlation_id) ?? { id: file.correlation_id, name: file.name, extension: '', description: '' });
  const names = finalNames(ordered);
  return queue.map((file, i) => ({ ...file, name: names[i] ?? file.name, description: ordered[i]?.description ?? '' }));
}

export interface StartVaultUploadOptions {
  client: QueryClient;
  queue: readonly QueuedFile[];
  entries: readonly FormEntry[];
  categoryId: string;
}

/**
 * Starts "createVaultFiles" under its key (it goes on when the form or the page closes), records one
 * usage event per file, then empties the queue and clears the global search. False when the
 * mutation's default is missing (the user is told).
 */
export function startVaultUpload({ client, queue, entries, categoryId }: StartVaultUploadOptions): boolean {
  const files = filesToUpload(queue, entries);
  const variables: CreateVaultFilesVariables = { filesData: files.map(fileCreationElement), files, categoryId };
  const started = client.getMutationDefaults(mutationKeys.createVaultFiles).mutationFn !== undefined;
  if (started) {
    runRegisteredMutation(client, mutationKeys.createVaultFiles, variables).catch(() => undefined);
    for (const file of files) {
      void recordUsageEvent(
        uploadEventName(USAGE_EVENTS.vaultFiles.UPLOADED_FILE_TO_VAULT, file.upload_source as UploadSource | undefined),
        `name: ${file.name}, id: ${file.correlation_id}, size: ${file.size}`,
      );
    }
  } else {
    showVaultToast({ message: VAULT_TEXTS.uploadFailed, status: 'error', duration: 2000, closable: true });
    trackException('Vault upload failed: mutation defaults not set.', {
      errorId: 'createVaultFiles',
      vaultFilesInfo: JSON.stringify(variables.filesData),
    });
  }
  const store = useAppStore.getState();
  store.setVaultFilesToUpload([]);
  store.setVaultSearchTerm('');
  store.setVaultGlobalSearchData([]);
  return started;
}
