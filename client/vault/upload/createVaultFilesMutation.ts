// The "createVaultFiles" mutation: optimistic records at once, then the file records in the vault
// service, then each file's contents through the upload engine.
import type { MutationOptions, QueryClient } from '@tanstack/react-query';
import { errorCode } from '../../core/http/httpClient';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { getAccessToken } from '../../core/session/tokens';
import { trackException } from '../../notifications/telemetry/telemetry';
import { vaultService, type FileCreationElement, type VaultService } from '../api/vaultService';
import { applyMergeFiles, isFileRecord, THUMBNAIL_SIZE, updateVaultList } from '../vaultCache';
import { addOptimisticFiles, removeFilesEverywhere } from '../vaultList';
import { ACTIONABLE_STATUS_ID, FILE_STATUS, mediaTypeOf, sameId, type VaultFile } from '../vaultRecords';
import { showVaultToast, VAULT_TEXTS } from '../vaultToasts';
import type { QueuedFile } from './queueIntake';
import { uploadEngine } from './sharedUploadEngine';
import type { UploadEngine } from './uploadEngine';
import { isPictureType } from './uploadSource';

/** A file about to be uploaded: its final name, its correlation id, description and source. */
export type UploadFile = QueuedFile & { storage_key?: string };

export interface CreateVaultFilesVariables {
  filesData: FileCreationElement[];
  files: UploadFile[];
  categoryId: string;
}

export const PREVIEW_MOVE_DELAY_MS = 1000;

export function fileCreationElement(file: UploadFile): FileCreationElement {
  return {
    content_type: file.type || 'application/octet-stream',
    correlation_id: file.correlation_id,
    description: (file.description ?? '').trim(),
    name: file.name,
    size: file.size,
  };
}

export function optimisticRecord(file: UploadFile, now: Date = new Date()): VaultFile {
  return {
    content_type: file.type,
    file_id: file.correlation_id,
    correlation_id: file.correlation_id,
    storage_key: file.storage_key ?? file.correlation_id,
    name: file.name,
    size: file.size,
    status: { status_id: ACTIONABLE_STATUS_ID, description: FILE_STATUS.waitingForContents },
    has_thumbnail: file.type.includes('image') && !file.type.includes('pdf'),
    description: '',
    date_requested: now.toISOString(),
    ...(file.preview ? { file: file.preview } : {}),
  };
}

/** Where a file's local bytes are shown from until the service has its own: thumbnail or contents. */
function previewKey(type: string | undefined, fileId: string) {
  return isPictureType(type)
    ? queryKeys.getVaultFileThumbnail({ fileId, size: THUMBNAIL_SIZE })
    : queryKeys.getVaultFileContents({ fileId, size: THUMBNAIL_SIZE });
}

function movePreview(client: QueryClient, record: VaultFile, correlationId: string): void {
  const type = mediaTypeOf(record);
  const from = previewKey(type, correlationId);
  const bytes = client.getQueryData(from);
  if (bytes === undefined) return;
  client.setQueryData(previewKey(type, String(record.file_id)), bytes);
  setTimeout(() => client.removeQueries({ queryKey: from, exact: true }), PREVIEW_MOVE_DELAY_MS);
}

/**
 * Once the batch is merged (or has failed), a picture's local bytes are no longer shown: the cache
 * entries that still hold them go, under the correlation id and the created record's id, and the
 * files let go of them. The service's thumbnail takes over.
 */
function releasePreviews(client: QueryClient, files: UploadFile[], created: readonly VaultFile[] = []): void {
  for (const file of files) {
    const { preview } = file;
    if (!preview) continue;
    delete file.preview;
    const ids = [file.correlation_id, ...created.filter((r) => sameId(r.correlation_id, file.correlation_id)).map((r) => String(r.file_id))];
    for (const id of ids) {
      const key = previewKey(file.type, id);
      if (client.getQueryData(key) === preview) client.removeQueries({ queryKey: key, exact: true });
    }
  }
}

export interface CreateVaultFilesDeps {
  service?: VaultService;
  engine?: UploadEngine;
  report?: typeof trackException;
}

// What earlier attempts of one start achieved: a retry neither creates the records again nor sends
// files that are already stored, so a failed transfer does not leave duplicates behind.
interface BatchProgress {
  created?: VaultFile[];
  stored: Set<string>;
}

function uploadFailureToast(error: unknown): void {
  const code = errorCode(error);
  const toast =
    code === 'vault-size-limit-exceeded'
      ? { title: VAULT_TEXTS.vaultLimitTitle, message: VAULT_TEXTS.vaultLimitMessage }
      : code === 'file-size-limit-exceeded'
        ? { title: VAULT_TEXTS.fileLimitTitle, message: VAULT_TEXTS.fileLimitMessage }
        : { message: VAULT_TEXTS.uploadFailed };
  showVaultToast({ ...toast, status: 'error', duration: 2000, closable: true });
}

export function createVaultFilesMutation(
  client: QueryClient,
  { service = vaultService, engine = uploadEngine, report = trackException }: CreateVaultFilesDeps = {},
): MutationOptions<VaultFile[], unknown, CreateVaultFilesVariables> {
  const batches = new WeakMap<CreateVaultFilesVariables, BatchProgress>();

  const transferOne = async (variables: CreateVaultFilesVariables, record: VaultFile, accessToken: string) => {
    const file = variables.files.find((f) => sameId(f.correlation_id, record.correlation_id));
    if (!file) {
      report('retrieving fileToUpload failed', { errorId: 'createVaultFiles', info: JSON.stringify(record) });
      return;
    }
    const store = useAppStore.getState();
    const { uploadUrl, completeUrl } = service.uploadEndpoints(String(record.file_id));
    await engine.transfer({
      accessToken,
      uploadUrl,
      completeUrl,
      file: { source: file.source, name: file.name, type: file.type, size: file.size, correlationId: file.correlation_id },
      progress: {
        set: (percent) => store.setUploadProgress(file.correlation_id, { percent, uploadFile: file }),
        remove: () => useAppStore.getState().removeUploadProgress(file.correlation_id),
      },
      reportException: (error) => report(error, { errorId: 'createVaultFiles', correlationId: file.correlation_id, fileId: record.file_id }),
    });
    movePreview(client, record, file.correlation_id);
  };

  return {
    mutationKey: mutationKeys.createVaultFiles,
    retry: 3,
    retryDelay: (failures) => 1000 * 2 ** failures,

    onMutate: ({ files, categoryId }) => {
      // Only pictures carry their bytes; other files show their kind until the service has them.
      for (const file of files) if (file.preview) client.setQueryData(previewKey(file.type, file.correlation_id), file.preview);
      const now = new Date();
      updateVaultList(client, (list) => addOptimisticFiles(list, categoryId, files.map((f) => optimisticRecord(f, now))));
    },

    mutationFn: async (variables) => {
      const batch = batches.get(variables) ?? { stored: new Set<string>() };
      batches.set(variables, batch);
      try {
        const accessToken = getAccessToken() ?? '';
        if (!batch.created) {
          const answer: unknown = await service.createVaultFiles({ filesData: variables.filesData, categoryId: variables.categoryId });
          if (!Array.isArray(answer)) throw new Error('The vault service answered without file records');
          batch.created = answer.filter(isFileRecord);
        }
        const created = batch.created;
        const outcomes = await Promise.allSettled(
          created.map(async (record) => {
            const id = String(record.file_id);
            if (batch.stored.has(id)) return;
            await transferOne(variables, record, accessToken);
            batch.stored.add(id);
          }),
        );
        const failed = outcomes.find((o): o is PromiseRejectedResult => o.status === 'rejected');
        if (failed) throw failed.reason;
        batches.delete(variables);
        return created;
      } catch (error) {
        report(error, { errorId: 'createVaultFiles', vaultFilesInfo: JSON.stringify(variables.filesData) });
        throw error;
      }
    },

    onSuccess: (created, { categoryId, files }) => {
      applyMergeFiles(
        client,
        created.map((record) => ({ ...record, category_id: categoryId })),
        { replaceOptimisticFiles: true },
      );
      // Files the service made no record for would stay "Pending" for ever.
      const answered = new Set(created.map((r) => String(r.correlation_id)));
      const orphans = files.filter((f) => !answered.has(f.correlation_id)).map((f) => f.correlation_id);
      if (orphans.length) updateVaultList(client, (list) => removeFilesEverywhere(list, orphans));
      releasePreviews(client, files, created);
    },

    onError: (error, variables) => {
      releasePreviews(client, variables.files, batches.get(variables)?.created);
      batches.delete(variables);
      uploadFailureToast(error);
      void client.refetchQueries({ queryKey: queryKeys.getVaultFiles(), exact: true });
    },
  };
}
