import type { Message, Workspace, WorkspaceUser } from '../../../client/workspaces/workspaceRecords';

export const ME: WorkspaceUser;
export function message(workspaceId: string, i: number): Message;
export function messages(workspaceId: string, count: number): Message[];
export function workspaceId(i: number): string;
export function workspace(i: number, options?: { name?: string; newest?: Message }): Workspace;
