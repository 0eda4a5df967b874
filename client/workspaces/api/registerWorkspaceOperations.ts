// The conversations' default operations per key, so that a prefetch, a refetch from anywhere or a
// mutation that outlives its screen needs no operation of its own.
import type { QueryClient, QueryFunctionContext } from '@tanstack/react-query';
import { inDesktopShell } from '../../core/host/host';
import { mutationKeys } from '../../core/state/queryKeys';
import { outbox } from '../../core/state/outbox/appOutbox';
import type { Outbox } from '../../core/state/outbox/outbox';
import { showWaitingMessages } from '../messages/messageOutbox';
import type { Message, WorkspaceMessages } from '../workspaceRecords';
import { rememberListLoad } from './messageChanges';
import { workspaceListLoader } from './workspaceListLoad';
import { workspaceService, type EditMessageRequest, type SendMessageRequest, type WorkspaceService } from './workspaceService';

const ONE_DAY_MS = 86_400_000;

function param(context: QueryFunctionContext, name: string): string {
  const params = context.queryKey[1];
  const value = params && typeof params === 'object' ? (params as Record<string, unknown>)[name] : undefined;
  if (typeof value !== 'string' && typeof value !== 'number') throw new Error(`The query key names no ${name}`);
  return String(value);
}

export interface SendMessageVariables {
  workspaceId: string;
  request: SendMessageRequest;
}

export interface UpdateMessageVariables {
  workspaceId: string;
  messageId: string;
  request: EditMessageRequest;
}

export interface UpdateWorkspaceFileVariables {
  workspaceId: string;
  file: { file_id: string; name?: string; description?: string };
}

// Each answer gets its own address; the previous one is released once it is replaced.
const avatarUrls = new Map<string, string>();

async function avatarObjectUrl(service: WorkspaceService, workspaceId: string, signal: AbortSignal): Promise<string> {
  const url = URL.createObjectURL(await service.getWorkspaceAvatar(workspaceId, signal));
  const previous = avatarUrls.get(workspaceId);
  avatarUrls.set(workspaceId, url);
  if (previous) URL.revokeObjectURL(previous);
  return url;
}

export function registerWorkspaceOperations(client: QueryClient, service: WorkspaceService = workspaceService, box: Outbox = outbox): void {
  client.setQueryDefaults(['getWorkspaces'], {
    queryFn: workspaceListLoader(client, service),
    staleTime: 0,
    refetchOnWindowFocus: true,
  });
  client.setQueryDefaults(['getWorkspacesWithAllMessages'], {
    queryFn: async ({ signal }) => {
      const requestedAt = Date.now();
      const list = await service.getWorkspacesWithAllMessages(signal);
      rememberListLoad(client, requestedAt);
      return list;
    },
  });
  client.setQueryDefaults(['getWorkspaceMessages'], {
    queryFn: async (context): Promise<WorkspaceMessages> => {
      const workspaceId = param(context, 'workspaceId');
      return { ...(await service.getAllMessagesForWorkspace(workspaceId, context.signal)), workspaceId };
    },
    staleTime: Infinity,
    // The cache operations keep untouched entries as they are. Sharing by position would compare and
    // copy every message after a prepend (each one shifted by one): about 100 ms for 10,000 messages.
    structuralSharing: false,
  });
  client.setQueryDefaults(['getUnreadWorkspaceMessages'], {
    queryFn: ({ signal }) => service.getUnreadWorkspaceMessages(signal),
    refetchOnWindowFocus: true,
    networkMode: 'online',
  });
  client.setQueryDefaults(['getNewMessageReactions'], {
    queryFn: ({ signal }) => service.getNewMessageReactions(signal),
  });
  client.setQueryDefaults(['getPendingUserRequests'], {
    queryFn: ({ signal }) => service.getPendingUserRequests(signal),
    refetchOnWindowFocus: true,
    networkMode: 'online',
  });
  client.setQueryDefaults(['getWorkspaceAdditionalUsers'], {
    queryFn: (context) => service.getWorkspaceAdditionalUsers(param(context, 'workspaceId'), context.signal),
    refetchOnMount: true,
  });
  client.setQueryDefaults(['getWorkspaceAvatar'], {
    queryFn: (context) => avatarObjectUrl(service, param(context, 'workspaceId'), context.signal),
    ...(inDesktopShell() ? { staleTime: ONE_DAY_MS } : {}),
    refetchOnWindowFocus: false,
  });
  client.setQueryDefaults(['getMessageReactions'], {
    queryFn: (context) => service.getMessageReactions(param(context, 'workspaceId'), param(context, 'messageId'), context.signal),
  });
  client.setQueryDefaults(['getLinkPreviewInfo'], {
    queryFn: (context) => service.getLinkPreviewInfo(param(context, 'url'), false, context.signal),
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
  });
  client.setQueryDefaults(['getAllWorkspaceFiles'], {
    queryFn: ({ signal }) => service.getAllWorkspaceFiles(signal),
  });
  client.setQueryDefaults(['getWorkspaceFiles'], {
    queryFn: (context) => service.getWorkspaceFiles(param(context, 'workspaceId'), context.signal),
  });
  // Not cancelled when its tile scrolls out of range: the answer is kept, and the tile scrolled back
  // shows it at once instead of asking again.
  client.setQueryDefaults(['getWorkspaceFileThumbnail'], {
    queryFn: (context) => service.getWorkspaceFileThumbnail(param(context, 'workspaceId'), param(context, 'fileId'), param(context, 'size')),
    staleTime: Infinity,
  });
  client.setQueryDefaults(['getWorkspaceFileContents'], {
    queryFn: (context) => service.getWorkspaceFileContents(param(context, 'workspaceId'), param(context, 'fileId'), context.signal),
  });

  client.setMutationDefaults(mutationKeys.deleteWorksapce, {
    mutationFn: ({ workspaceId }: { workspaceId: string }) => service.deleteWorkspace(workspaceId),
  });
  // A send fails at once while offline (the copy is flagged and kept for a resend) instead of waiting.
  client.setMutationDefaults(mutationKeys.sendWorkspaceMessage, {
    mutationFn: ({ workspaceId, request }: SendMessageVariables): Promise<Message> => service.sendWorkspaceMessage(workspaceId, request),
    networkMode: 'always',
  });
  client.setMutationDefaults(mutationKeys.updateWorkspaceMessage, {
    mutationFn: ({ workspaceId, messageId, request }: UpdateMessageVariables): Promise<Message> =>
      service.updateWorkspaceMessage(workspaceId, messageId, request),
    // Sent by the outbox, which waits for the network itself.
    networkMode: 'always',
  });
  client.setMutationDefaults(mutationKeys.updateWorkspaceFile, {
    mutationFn: ({ workspaceId, file }: UpdateWorkspaceFileVariables) => service.updateWorkspaceFile(workspaceId, file),
  });

  showWaitingMessages(client, box);
}
