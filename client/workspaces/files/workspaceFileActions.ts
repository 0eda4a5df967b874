// What the conversation viewer does to a file: whose it is, its details saved, its deletion.
import type { QueryClient } from '@tanstack/react-query';
import { mutationKeys, queryKeys } from '../../core/state/queryKeys';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { runRegisteredMutation } from '../../vault/api/folderOperations';
import type { DetailsChange } from '../../vault/components/viewer/fileDetails';
import { sameId } from '../../vault/vaultRecords';
import { workspaceService, type WorkspaceService } from '../api/workspaceService';
import type { UpdateWorkspaceFileVariables } from '../api/registerWorkspaceOperations';
import type { Message, WorkspaceMessages } from '../workspaceRecords';
import { applyFileUpdate } from './fileHubEvents';
import type { WorkspaceFile } from './filesView';

/** Pure. The message that carries the file, when the messages hold it. */
export function messageOf(file: WorkspaceFile, messages: readonly Message[]): Message | undefined {
  return messages.find((m) => m.attachments?.some((a) => sameId(a.file_id, file.file_id)));
}

/** Pure. A file is the user's when the user uploaded it or it travels on the user's own message. */
export function ownsWorkspaceFile(file: WorkspaceFile, messages: readonly Message[], ownUserId: string | undefined): boolean {
  if (ownUserId === undefined) return false;
  if (sameId(file.uploaded_by?.user_id, ownUserId)) return true;
  return sameId(messageOf(file, messages)?.sent_by?.user_id, ownUserId);
}

export function cachedWorkspaceMessages(client: QueryClient, workspaceId: string): Message[] {
  return client.getQueryData<WorkspaceMessages>(queryKeys.getWorkspaceMessages({ workspaceId }))?.messages ?? [];
}

/** The details form saved: the caches change at once, as for the event, then the service is told. */
export function saveWorkspaceFileDetails(client: QueryClient, workspaceId: string, file: WorkspaceFile, change: DetailsChange): Promise<unknown> {
  const id = String(file.file_id);
  const message = messageOf(file, cachedWorkspaceMessages(client, workspaceId));
  const messageIds = message ? [String(message.message_id)] : (file.message_ids ?? []).map(String);
  const { file: _local, ...record } = file;
  const updated = { ...record, name: change.name, description: change.description, workspace_id: workspaceId, message_ids: messageIds };
  applyFileUpdate(client, { ...updated, file_id: id });
  if (change.descriptionTouched) void recordUsageEvent(USAGE_EVENTS.workspaces.WORKSPACE_FILE_EDITED, id);
  if (change.nameChanged) void recordUsageEvent(USAGE_EVENTS.vaultFiles.VAULT_FILE_NAME_UPDATED, id);
  const variables: UpdateWorkspaceFileVariables = { workspaceId, file: { file_id: id, name: change.name, description: change.description } };
  return runRegisteredMutation(client, mutationKeys.updateWorkspaceFile, variables);
}

/** Leaves the file list at once (fetches on their way cancelled, so none brings it back); restored on failure. */
export async function deleteWorkspaceFile(
  client: QueryClient,
  workspaceId: string,
  fileId: string,
  service: WorkspaceService = workspaceService,
): Promise<void> {
  const key = queryKeys.getWorkspaceFiles({ workspaceId });
  await client.cancelQueries({ queryKey: key, exact: true });
  const before = client.getQueryData<unknown>(key);
  if (Array.isArray(before)) {
    client.setQueryData(
      key,
      before.filter((f: { file_id?: string | number }) => !sameId(f.file_id, fileId)),
    );
  }
  try {
    await service.deleteWorkspaceFile(workspaceId, fileId);
  } catch (error) {
    if (before !== undefined) client.setQueryData(key, before);
    throw error;
  }
}
