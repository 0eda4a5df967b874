// A message's attachments on their way: the optimistic attachments shown at once, the references
// the send request carries, and the contents of computer files uploaded after the service answered.
import type { QueryClient } from '@tanstack/react-query';
import { serviceUrl } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { getAccessToken } from '../../core/session/tokens';
import { queryKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { trackException } from '../../notifications/telemetry/telemetry';
import { serviceId } from '../../vault/fileIds';
import type { QueuedFile } from '../../vault/upload/queueIntake';
import { uploadEngine } from '../../vault/upload/sharedUploadEngine';
import type { UploadEngine } from '../../vault/upload/uploadEngine';
import { isPictureType } from '../../vault/upload/uploadSource';
import { THUMBNAIL_SIZE } from '../../vault/vaultCache';
import { FILE_STATUS } from '../../vault/vaultRecords';
import type { AttachmentInfo } from '../api/workspaceService';
import { appendMessage, replaceMessage, updateMessage } from '../messages/messageCache';
import type { Message, MessageAttachment } from '../workspaceRecords';
import { isComputerFile, isFileItem, itemSort, type QueueItem } from './queueItems';

export const PICTURE_MOVE_DELAY_MS = 1000;
const UPLOAD_ERROR_ID = 'uploadWorkspaceAttachments';

// The picked files of messages not yet uploaded, by correlation id. Only in memory: their bytes are
// read from the computer as they are sent, and a restart loses them (such a send is then refused).
const pendingFiles = new Map<string, QueuedFile>();

export function keepFilesForUpload(files: readonly QueuedFile[]): void {
  for (const file of files) pendingFiles.set(file.correlation_id, file);
}

/** Some picked file of the request is no longer held (the app restarted before it was uploaded). */
export function filesLost(infos: readonly AttachmentInfo[] | undefined): boolean {
  return (infos ?? []).some((info) => !pendingFiles.has(info.correlation_id));
}

/** The references and announcements a send or edit request carries for its queued items. */
export interface OutgoingItems {
  attachments: AttachmentInfo[];
  vault_attachment_ids: string[];
  workspace_attachment_ids: string[];
  note_attachment_ids: string[];
  password_attachment_ids: string[];
}

export function outgoingItems(items: readonly QueueItem[]): OutgoingItems {
  const out: OutgoingItems = { attachments: [], vault_attachment_ids: [], workspace_attachment_ids: [], note_attachment_ids: [], password_attachment_ids: [] };
  for (const item of items) {
    const sort = itemSort(item);
    if (sort === 'computer' && isComputerFile(item)) {
      out.attachments.push({ name: item.name, content_type: item.type || 'application/octet-stream', size: item.size, correlation_id: item.correlation_id });
    } else if (sort === 'vault' && 'file_id' in item) out.vault_attachment_ids.push(String(item.file_id));
    else if (sort === 'workspace' && 'file_id' in item) out.workspace_attachment_ids.push(String(item.file_id));
    else if (sort === 'note' && 'note_id' in item) out.note_attachment_ids.push(String(item.note_id));
    else if (sort === 'password' && 'password_id' in item) out.password_attachment_ids.push(String(item.password_id));
  }
  return out;
}

/** Only the lists that hold something, as the requests send them. */
export function presentLists<T extends object>(lists: T): Partial<T> {
  return Object.fromEntries(Object.entries(lists).filter(([, ids]) => Array.isArray(ids) && ids.length > 0)) as Partial<T>;
}

/**
 * The attachments of the optimistic copy. Files are shown under their correlation id until the
 * service answers ("Waiting for Contents" unless a status is given); notes and passwords as they are.
 */
export function optimisticAttachments(items: readonly QueueItem[], { status, now = new Date() }: { status?: MessageAttachment['status']; now?: Date } = {}): MessageAttachment[] {
  return items.map((item): MessageAttachment => {
    if (!isFileItem(item)) return { ...(item as MessageAttachment), status: { status_id: 1, description: FILE_STATUS.available } };
    const type = item.type;
    return {
      content_type: type,
      type,
      file_id: item.correlation_id,
      correlation_id: item.correlation_id,
      storage_key: ('storage_key' in item ? item.storage_key : undefined) ?? item.correlation_id,
      name: item.name,
      size: item.size,
      status: status ?? (isComputerFile(item) ? { status_id: 4, description: FILE_STATUS.waitingForContents } : (item.status ?? { status_id: 4, description: FILE_STATUS.available })),
      has_thumbnail: type.includes('image') && !type.includes('pdf'),
      description: item.description ?? '',
      date_requested: now.toISOString(),
    };
  });
}

function thumbnailKey(workspaceId: string, fileId: string) {
  return queryKeys.getWorkspaceFileThumbnail({ workspaceId, fileId, size: THUMBNAIL_SIZE });
}

/** Pictures show their own bytes (or the vault's thumbnail) under the correlation id at once. */
export function cacheLocalPictures(client: QueryClient, workspaceId: string, items: readonly QueueItem[]): void {
  for (const item of items) {
    if (!isFileItem(item) || !isPictureType(item.type)) continue;
    const picture = isComputerFile(item) ? item.preview : item.blob;
    if (picture) client.setQueryData(thumbnailKey(workspaceId, item.correlation_id), picture);
  }
}

function movePicture(client: QueryClient, workspaceId: string, correlationId: string, fileId: string): void {
  const from = thumbnailKey(workspaceId, correlationId);
  const picture = client.getQueryData(from);
  if (picture === undefined) return;
  client.setQueryData(thumbnailKey(workspaceId, fileId), picture);
  setTimeout(() => client.removeQueries({ queryKey: from, exact: true }), PICTURE_MOVE_DELAY_MS);
}

/** Where the chunks of a workspace file go and where its upload is completed. */
export function workspaceUploadEndpoints(workspaceId: string, fileId: string, base: string | undefined = settings.WORKSPACE_FILE_SERVICE_BASE_URL) {
  const path = `/workspaces/${serviceId(workspaceId)}/files/${serviceId(fileId)}`;
  return { uploadUrl: serviceUrl(base, `${path}/contents/`), completeUrl: serviceUrl(base, `${path}/complete/`) };
}

export interface UploadDeps {
  engine?: UploadEngine;
  report?: typeof trackException;
}

/**
 * Uploads the contents of every attachment of the answer that was announced by correlation id, each
 * through the shared engine. A file no longer held is reported and skipped; any failed upload
 * rejects (once all have settled).
 */
export async function uploadWorkspaceAttachments(
  client: QueryClient,
  workspaceId: string,
  record: Message,
  sent: readonly AttachmentInfo[],
  { engine = uploadEngine, report = trackException }: UploadDeps = {},
): Promise<void> {
  const announced = new Set(sent.map((info) => info.correlation_id));
  const accessToken = getAccessToken() ?? '';
  const targets = (record.attachments ?? []).filter((a) => a.correlation_id !== undefined && announced.has(String(a.correlation_id)) && a.file_id !== undefined);
  const outcomes = await Promise.allSettled(
    targets.map(async (attachment) => {
      const correlationId = String(attachment.correlation_id);
      const fileId = String(attachment.file_id);
      const file = pendingFiles.get(correlationId);
      if (!file) {
        report('retrieving fileToUpload failed', { errorId: UPLOAD_ERROR_ID, attachment: JSON.stringify(attachment) });
        return;
      }
      await engine.transfer({
        accessToken,
        ...workspaceUploadEndpoints(workspaceId, fileId),
        file: { source: file.source, name: file.name, type: file.type, size: file.size, correlationId },
        progress: {
          set: (percent) => useAppStore.getState().setUploadProgress(correlationId, { percent, uploadFile: file }),
          remove: () => useAppStore.getState().removeUploadProgress(correlationId),
        },
        reportException: (error) => report(error, { errorId: UPLOAD_ERROR_ID, correlationId, fileId }),
      });
      pendingFiles.delete(correlationId);
      movePicture(client, workspaceId, correlationId, fileId);
    }),
  );
  const failed = outcomes.find((o): o is PromiseRejectedResult => o.status === 'rejected');
  if (failed) {
    report(failed.reason, { errorId: UPLOAD_ERROR_ID, attachmentsInfo: JSON.stringify(sent) });
    throw failed.reason;
  }
  useAppStore.getState().setSharedFilesToUpload([]);
}

/** The answer's attachments, those of the uploaded picked files marked available (the answer predates their contents). */
function withUploaded(record: Message, sent: readonly AttachmentInfo[]): Message {
  const uploaded = new Set(sent.map((info) => info.correlation_id));
  const attachments = record.attachments?.map((a) =>
    a.correlation_id !== undefined && uploaded.has(String(a.correlation_id)) ? { ...a, status: { status_id: 4, description: FILE_STATUS.available } } : a,
  );
  return attachments ? { ...record, attachments } : record;
}

/**
 * A confirmed message. Files that travel by id (vault and conversation files) become copies with
 * ids of the service's that the local copy cannot match, so then the answer's attachments replace
 * the local ones.
 */
export function confirmSent(client: QueryClient, record: Message, sent: readonly AttachmentInfo[] = []): void {
  appendMessage(client, record, { filesAreDoneUploading: true });
  const picked = new Set(sent.map((info) => info.correlation_id));
  const byId = (record.attachments ?? []).some((a) => a.file_id !== undefined && !(a.correlation_id !== undefined && picked.has(String(a.correlation_id))));
  if (byId) replaceMessage(client, withUploaded(record, sent));
}

/** After a failed upload: its files and progress are let go; the waiting attachment stays. */
function forgetUploads(sent: readonly AttachmentInfo[]): void {
  for (const info of sent) {
    pendingFiles.delete(info.correlation_id);
    useAppStore.getState().removeUploadProgress(info.correlation_id);
  }
}

/**
 * After the service accepted a message with picked files: their uploads, then the merge that marks
 * them available. When an upload fails the message still takes its service id, so that its waiting
 * attachment flags it as not delivered.
 */
export async function finishSendWithUploads(client: QueryClient, workspaceId: string, record: Message, sent: readonly AttachmentInfo[], deps: UploadDeps = {}): Promise<void> {
  try {
    await uploadWorkspaceAttachments(client, workspaceId, record, sent, deps);
  } catch {
    forgetUploads(sent);
    appendMessage(client, record);
    return;
  }
  confirmSent(client, record, sent);
}

/**
 * After the service accepted an edit that adds picked files: their uploads, then the edit as the
 * service answered it, the uploaded files marked available (the answer predates their contents).
 * When an upload fails the answer is applied as it stands, its waiting file flagging the message.
 */
export async function finishEditWithUploads(client: QueryClient, workspaceId: string, record: Message, sent: readonly AttachmentInfo[], deps: UploadDeps = {}): Promise<void> {
  const edit = { ...record, workspace_id: workspaceId, message_id: String(record.message_id) };
  try {
    await uploadWorkspaceAttachments(client, workspaceId, record, sent, deps);
  } catch {
    forgetUploads(sent);
    updateMessage(client, edit);
    return;
  }
  updateMessage(client, withUploaded(edit, sent) as typeof edit, { filesAreDoneUploading: true });
}
