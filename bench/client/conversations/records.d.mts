import type { Message, MessageAttachment, Workspace, WorkspaceUser } from '../../../client/workspaces/workspaceRecords';

export const ME: WorkspaceUser;
export function message(workspaceId: string, i: number): Message;
export function messages(workspaceId: string, count: number, attached?: (workspaceId: string, i: number) => MessageAttachment[] | undefined): Message[];
export const ATTACHMENT_KINDS: string[];
export function withAttachments(workspaceId: string, i: number): MessageAttachment[] | undefined;
export function workspaceId(i: number): string;
export function workspace(i: number, options?: { name?: string; newest?: Message }): Workspace;
