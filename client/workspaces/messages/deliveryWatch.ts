// One on-screen own message: flagged when its delivery evidently failed, and polled while the
// service is still processing its attachments.
import { useIsMutating, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { mutationKeys } from '../../core/state/queryKeys';
import { useAppStore } from '../../core/state/store/appStore';
import { useOnline } from '../../identity/hooks/useOnline';
import { isClientMadeId } from '../../vault/fileIds';
import { workspaceService } from '../api/workspaceService';
import type { Message } from '../workspaceRecords';
import { flagMessage, replaceMessage } from './messageCache';
import { hasProcessingAttachments, NOT_DELIVERED } from './messageRules';

export const FAILURE_SETTLE_MS = 750;
export const PROCESSING_POLL_MS = 6000;
const PROCESSING_POLL_WINDOW_MS = 15 * 60 * 1000;

/**
 * Pure. A message the service accepted whose attachment contents never arrived, or one that is
 * still only local although nothing is sending and the client is online.
 */
export function deliveryFailed(message: Message, { uploading, online }: { uploading: boolean; online: boolean }): boolean {
  if (message.flag === NOT_DELIVERED) return false;
  const waiting = hasProcessingAttachments(message);
  if (isClientMadeId(message.message_id)) return !waiting && online;
  return !uploading && waiting;
}

/** Pure: whether the message should be fetched again to see its attachments' processing end. */
export function shouldPollProcessing(message: Message, now: number): boolean {
  if (isClientMadeId(message.message_id) || message.flag === NOT_DELIVERED || !hasProcessingAttachments(message)) return false;
  const delivered = Date.parse(message.date_delivered ?? '');
  return Number.isFinite(delivered) && now - delivered < PROCESSING_POLL_WINDOW_MS;
}

/** Some attachment of the message has an upload running. */
export function useUploading(message: Message): boolean {
  return useAppStore((s) => (message.attachments ?? []).some((a) => a.correlation_id !== undefined && a.correlation_id in s.uploadsProgress));
}

/** For the user's own message while it is on screen. */
export function useDeliveryWatch(message: Message): void {
  const client = useQueryClient();
  const online = useOnline();
  const sending = useIsMutating({ mutationKey: mutationKeys.sendWorkspaceMessage }) > 0;
  const uploading = useUploading(message);
  const failed = !sending && deliveryFailed(message, { uploading, online });
  const workspaceId = String(message.workspace_id);
  const messageId = String(message.message_id);

  useEffect(() => {
    if (!failed) return;
    const timer = setTimeout(() => flagMessage(client, { message_id: messageId, workspace_id: workspaceId, flag: NOT_DELIVERED }), FAILURE_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [client, failed, messageId, workspaceId]);

  const processing = !isClientMadeId(messageId) && message.flag !== NOT_DELIVERED && hasProcessingAttachments(message);
  useEffect(() => {
    if (!processing) return;
    const timer = setInterval(() => {
      if (!shouldPollProcessing(message, Date.now())) return;
      workspaceService
        .getWorkspaceMessage(workspaceId, messageId)
        .then((list) => {
          const fresh = Array.isArray(list) ? list[0] : undefined;
          if (fresh) replaceMessage(client, { ...fresh, workspace_id: fresh.workspace_id ?? workspaceId });
        })
        .catch(() => undefined);
    }, PROCESSING_POLL_MS);
    return () => clearInterval(timer);
  }, [client, processing, message, messageId, workspaceId]);
}
