import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl, type HttpResponse } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { serviceId } from '../../vault/fileIds';
import type { ActivityElement, LinkPreview, Message, ReactionListEntry, Workspace, WorkspaceUser } from '../workspaceRecords';

const LIST_LIMIT = 9999;

/** A file picked from the computer, as a send or an edit announces it. */
export interface AttachmentInfo {
  name: string;
  content_type: string;
  size: number;
  correlation_id: string;
}

/** POST /workspaces/{id}/messages. Optional fields are sent only when present. */
export interface SendMessageRequest {
  content: string;
  date_sent: string;
  optimistic_message_id?: string;
  attachments?: AttachmentInfo[];
  vault_attachment_ids?: string[];
  workspace_attachment_ids?: string[];
  note_attachment_ids?: string[];
  password_attachment_ids?: string[];
}

/** PUT /workspaces/{id}/messages/{messageId}. List fields are sent only when non-empty. */
export interface EditMessageRequest {
  content: string;
  new_attachments?: AttachmentInfo[];
  attachment_ids_to_remove?: string[];
  note_ids_to_remove?: string[];
  password_ids_to_remove?: string[];
  vault_attachment_ids?: string[];
  password_attachment_ids?: string[];
  note_attachment_ids?: string[];
}

/** A list element of the variant with latest messages, after `last_page.messages` moved up. */
export interface WorkspaceWithMessages extends Workspace {
  messages?: Message[];
  additional_users?: WorkspaceUser[];
}

/** GET /workspaces/message-changes: what changed since a time, across the user's workspaces. */
export interface MessageChanges {
  /** Created, edited, re-reacted, or deleted (a tombstone with `date_removed`); each names its `workspace_id`. */
  messages: Message[];
  /** The service's time of the answer: where the next pull starts. */
  pulled_at: string | undefined;
}

export interface MessageList {
  messages: Message[];
  [field: string]: unknown;
}

function withoutEmptyLists<T extends object>(body: T): Partial<T> {
  return Object.fromEntries(
    Object.entries(body).filter(([, value]) => value !== undefined && !(Array.isArray(value) && value.length === 0)),
  ) as Partial<T>;
}

function messageList(body: unknown): MessageList {
  const messages = (body as { messages?: unknown } | null)?.messages;
  return { ...(body && typeof body === 'object' ? body : {}), messages: Array.isArray(messages) ? (messages as Message[]) : [] };
}

/** Client of the workspace service (conversations, messages, reactions, members, files' records). */
export class WorkspaceService {
  constructor(
    readonly baseServiceUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  private url(path: string, query?: Record<string, string | number | boolean>): string {
    return serviceUrl(this.baseServiceUrl, path, query);
  }

  private ws(workspaceId: string, rest = ''): string {
    return this.url(`/workspaces/${serviceId(workspaceId)}${rest}`);
  }

  private async get<T>(url: string, signal?: AbortSignal): Promise<T> {
    return (await this.http.get<T>(url, { headers: JSON_HEADERS, signal })).data;
  }

  async getWorkspaces(signal?: AbortSignal): Promise<Workspace[]> {
    return this.get<Workspace[]>(this.url('/workspaces'), signal);
  }

  async getWorkspace(workspaceId: string): Promise<Workspace> {
    return this.get<Workspace>(this.ws(workspaceId));
  }

  async createWorkspace({ name, readOnly = false }: { name: string; readOnly?: boolean }): Promise<Workspace> {
    const body = JSON.stringify(readOnly ? { name, read_only: true } : { name });
    return (await this.http.post<Workspace>(this.url('/workspaces'), body, { headers: JSON_HEADERS })).data;
  }

  async getWorkspacesWithAllMessages(signal?: AbortSignal): Promise<WorkspaceWithMessages[]> {
    const list = await this.get<unknown>(this.url('/workspaces/with-latest-messages', { limit: LIST_LIMIT }), signal);
    if (!Array.isArray(list)) return [];
    return list.map((item: WorkspaceWithMessages & { last_page?: { messages?: Message[] } }) => {
      const { last_page, ...record } = item;
      return { ...record, messages: last_page?.messages ?? [] };
    });
  }

  async getAllMessagesForWorkspace(workspaceId: string, signal?: AbortSignal): Promise<MessageList> {
    return messageList(await this.get<unknown>(this.ws(workspaceId, `/messages/latest?limit=${LIST_LIMIT}`), signal));
  }

  /** `lastPulledAt` is ISO 8601 with the local offset. */
  async getWorkspaceMessagesDelta(workspaceId: string, lastPulledAt: string | undefined): Promise<MessageList> {
    const query: Record<string, string | number> = { limit: LIST_LIMIT };
    if (lastPulledAt) query.last_pulled_at = lastPulledAt;
    const url = this.url(`/workspaces/${serviceId(workspaceId)}/messages/latest`, query);
    return messageList(await this.get<unknown>(url));
  }

  /** `lastPulledAt` is ISO 8601, normally the `pulled_at` of the previous answer. */
  async getWorkspaceMessageChanges(lastPulledAt: string, signal?: AbortSignal): Promise<MessageChanges> {
    const body = await this.get<unknown>(this.url('/workspaces/message-changes', { last_pulled_at: lastPulledAt }), signal);
    const pulledAt = (body as { pulled_at?: unknown } | null)?.pulled_at;
    return { messages: messageList(body).messages, pulled_at: typeof pulledAt === 'string' && pulledAt !== '' ? pulledAt : undefined };
  }

  /** The answer is a list holding the message. */
  async getWorkspaceMessage(workspaceId: string, messageId: string): Promise<Message[]> {
    return this.get<Message[]>(this.ws(workspaceId, `/messages/id/${serviceId(messageId)}`));
  }

  async sendWorkspaceMessage(workspaceId: string, request: SendMessageRequest): Promise<Message> {
    const body = JSON.stringify(withoutEmptyLists(request));
    return (await this.http.post<Message>(this.ws(workspaceId, '/messages'), body, { headers: JSON_HEADERS })).data;
  }

  async updateWorkspaceMessage(workspaceId: string, messageId: string, request: EditMessageRequest): Promise<Message> {
    const body = JSON.stringify(withoutEmptyLists(request));
    const url = this.ws(workspaceId, `/messages/${serviceId(messageId)}`);
    return (await this.http.put<Message>(url, body, { headers: JSON_HEADERS })).data;
  }

  async deleteWorkspaceMessage(workspaceId: string, messageId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId, `/messages/${serviceId(messageId)}`), { headers: JSON_HEADERS });
  }

  async getMessageReactions(workspaceId: string, messageId: string, signal?: AbortSignal): Promise<ReactionListEntry[]> {
    return this.get<ReactionListEntry[]>(this.ws(workspaceId, `/messages/${serviceId(messageId)}/reactions`), signal);
  }

  async reactToMessage(workspaceId: string, messageId: string, type: string): Promise<HttpResponse<unknown>> {
    const url = this.ws(workspaceId, `/messages/${serviceId(messageId)}/reaction/${encodeURIComponent(type)}`);
    return this.http.post(url, undefined, { headers: JSON_HEADERS });
  }

  async updateMessageReaction(workspaceId: string, messageId: string, type: string): Promise<HttpResponse<unknown>> {
    const url = this.ws(workspaceId, `/messages/${serviceId(messageId)}/reaction/${encodeURIComponent(type)}`);
    return this.http.put(url, undefined, { headers: JSON_HEADERS });
  }

  async removeMessageReaction(workspaceId: string, messageId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId, `/messages/${serviceId(messageId)}/reaction`), { headers: JSON_HEADERS });
  }

  async updateWorkspaceBookmark(workspaceId: string, messageId: string): Promise<HttpResponse<unknown>> {
    return this.http.put(this.ws(workspaceId, `/bookmark/${serviceId(messageId)}`), undefined, { headers: JSON_HEADERS });
  }

  async sendTypingMessage(workspaceId: string): Promise<HttpResponse<unknown>> {
    return this.http.post(this.ws(workspaceId, '/typing-message'), undefined, { headers: JSON_HEADERS });
  }

  /** The address is encoded as a whole query value, so its own "&" and "?" stay inside it. */
  async getLinkPreviewInfo(url: string, useRoot = false, signal?: AbortSignal): Promise<LinkPreview> {
    return this.get<LinkPreview>(this.url('/utilities/link-info', { url, useRoot }), signal);
  }

  async getUnreadWorkspaceMessages(signal?: AbortSignal): Promise<ActivityElement[]> {
    return this.get<ActivityElement[]>(this.url('/workspaces/unread-messages'), signal);
  }

  async getNewMessageReactions(signal?: AbortSignal): Promise<ActivityElement[]> {
    return this.get<ActivityElement[]>(this.url('/workspaces/new-reactions'), signal);
  }

  async getPendingUserRequests(signal?: AbortSignal): Promise<ActivityElement[]> {
    return this.get<ActivityElement[]>(this.url('/workspaces/additional-users-requests'), signal);
  }

  async getDirectWorkspacesWithUser(userId: string): Promise<Workspace[]> {
    return this.get<Workspace[]>(this.url(`/workspaces/direct-with/${serviceId(userId)}`));
  }

  async searchWorkspaces(text: string, signal?: AbortSignal): Promise<unknown> {
    const body = JSON.stringify({ text });
    return (await this.http.post<unknown>(this.url('/workspaces/search'), body, { headers: JSON_HEADERS, signal })).data;
  }

  async hideWorkspace(workspaceId: string, hidden: boolean): Promise<Workspace> {
    const body = JSON.stringify({ hidden });
    return (await this.http.put<Workspace>(this.ws(workspaceId, '/hide'), body, { headers: JSON_HEADERS })).data;
  }

  async renameWorkspace(workspaceId: string, name: string): Promise<HttpResponse<unknown>> {
    return this.http.put(this.ws(workspaceId, '/name'), JSON.stringify({ name }), { headers: JSON_HEADERS });
  }

  async deleteWorkspace(workspaceId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId), { headers: JSON_HEADERS });
  }

  async getWorkspaceAvatar(workspaceId: string, signal?: AbortSignal): Promise<Blob> {
    const url = this.url(`/workspaces/${serviceId(workspaceId)}/avatar`, { timestamp: Date.now() });
    return (await this.http.get<Blob>(url, { responseType: 'blob', signal })).data;
  }

  async uploadWorkspaceAvatar(workspaceId: string, picture: Blob, contentType: string): Promise<HttpResponse<unknown>> {
    return this.http.post(this.ws(workspaceId, '/avatar'), picture, { headers: { 'Content-Type': contentType } });
  }

  async removeWorkspaceAvatar(workspaceId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId, '/avatar'), { headers: JSON_HEADERS });
  }

  async getWorkspaceAdditionalUsers(workspaceId: string, signal?: AbortSignal): Promise<WorkspaceUser[]> {
    return this.get<WorkspaceUser[]>(this.ws(workspaceId, '/additional-users'), signal);
  }

  async addConnectionsToWorkspace(workspaceId: string, userIds: string[]): Promise<HttpResponse<unknown>> {
    return this.http.post(this.ws(workspaceId, '/additional-users'), JSON.stringify(userIds), { headers: JSON_HEADERS });
  }

  /** `userId` "me" leaves the workspace. */
  async removeUserFromWorkspace(workspaceId: string, userId: string): Promise<HttpResponse<unknown>> {
    const who = userId === 'me' ? 'me' : serviceId(userId);
    return this.http.delete(this.ws(workspaceId, `/additional-users/${who}`), { headers: JSON_HEADERS });
  }

  async acceptWorkspaceUserRequest(workspaceId: string, userId: string): Promise<HttpResponse<unknown>> {
    const url = this.ws(workspaceId, `/additional-users-requests/${serviceId(userId)}`);
    return this.http.post(url, undefined, { headers: JSON_HEADERS });
  }

  async declineWorkspaceUserRequest(workspaceId: string, userId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId, `/additional-users-requests/${serviceId(userId)}`), { headers: JSON_HEADERS });
  }

  async getAllWorkspaceFiles(signal?: AbortSignal): Promise<unknown[]> {
    return this.get<unknown[]>(this.url('/workspaces/files'), signal);
  }

  async getWorkspaceFiles(workspaceId: string, signal?: AbortSignal): Promise<unknown[]> {
    return this.get<unknown[]>(this.ws(workspaceId, '/files'), signal);
  }

  async createWorkspaceFile(workspaceId: string, fileId: string): Promise<HttpResponse<unknown>> {
    return this.http.put(this.ws(workspaceId, `/files/${serviceId(fileId)}/initiate`), undefined, { headers: JSON_HEADERS });
  }

  /** Nothing is sent when the name is empty; resolves undefined then. */
  async updateWorkspaceFile(
    workspaceId: string,
    { file_id, name, description }: { file_id: string; name?: string; description?: string },
  ): Promise<HttpResponse<unknown> | undefined> {
    if (!name) return undefined;
    const url = this.ws(workspaceId, `/files/${serviceId(file_id)}/metadata`);
    return this.http.put(url, JSON.stringify({ name, description }), { headers: JSON_HEADERS });
  }

  async deleteWorkspaceFile(workspaceId: string, fileId: string): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.ws(workspaceId, `/files/${serviceId(fileId)}`), { headers: JSON_HEADERS });
  }

  /** The text answer is an address whose bytes are fetched with a plain GET. */
  async getWorkspaceFileContents(workspaceId: string, fileId: string, signal?: AbortSignal): Promise<string> {
    const url = this.ws(workspaceId, `/files/${serviceId(fileId)}/contents`);
    return (await this.http.get<string>(url, { responseType: 'text', signal })).data;
  }

  /** The thumbnail picture; a client-made id fails at once without a request. */
  async getWorkspaceFileThumbnail(workspaceId: string, fileId: string, size = 'sm', signal?: AbortSignal): Promise<Blob> {
    const url = this.ws(workspaceId, `/files/${serviceId(fileId)}/thumbnails/${encodeURIComponent(size)}`);
    return (await this.http.get<Blob>(url, { responseType: 'blob', signal })).data;
  }
}

export const workspaceService = new WorkspaceService(settings.WORKSPACE_SERVICE_BASE_URL, httpClient);
