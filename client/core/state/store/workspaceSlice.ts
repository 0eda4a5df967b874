import { settersFor, withoutKey, type Setters, type SliceFields } from './fields';

export interface TypingMember {
  user_id: string;
  first_name?: string;
  last_name?: string;
  [field: string]: unknown;
}

export interface WorkspaceFields {
  membersTyping: Record<string, TypingMember[]>;
  workspaceMessages: Record<string, string>;
  workspaceAudioMessage: string;
  globalShareUrl: string;
  selectedWorkspaceId: string | null;
  dmWorkspaceId: string | null;
  projectWorkspaceId: string | null;
  selectedMessageId: string | null;
  selectedWorkspaceFileId: string | null;
  selectedWorkspaceMemberId: string | null;
  workspaceDetailsView: boolean;
  atWorkspaceBottom: boolean;
  workspacesSearchTerm: string;
  workspaceIndex: number;
  workspaceTabIndex: number;
  workspaceDrafts: Record<string, true>;
}

export const workspaceFields: SliceFields<WorkspaceFields> = {
  defaults: () => ({
    membersTyping: {},
    workspaceMessages: {},
    workspaceAudioMessage: '',
    globalShareUrl: '',
    selectedWorkspaceId: null,
    dmWorkspaceId: null,
    projectWorkspaceId: null,
    selectedMessageId: null,
    selectedWorkspaceFileId: null,
    selectedWorkspaceMemberId: null,
    workspaceDetailsView: false,
    atWorkspaceBottom: false,
    workspacesSearchTerm: '',
    workspaceIndex: 0,
    workspaceTabIndex: 0,
    workspaceDrafts: {},
  }),
  persisted: ['workspaceMessages', 'workspaceAudioMessage', 'atWorkspaceBottom', 'workspaceTabIndex', 'workspaceDrafts'],
};

export interface WorkspaceSlice extends WorkspaceFields, Setters<WorkspaceFields> {
  addMemberTyping(workspaceId: string, member: TypingMember): void;
  removeMemberTyping(workspaceId: string, userId: string): void;
  setWorkspaceDraft(workspaceId: string): void;
  removeWorkspaceDraft(workspaceId: string): void;
}

export function createWorkspaceSlice(
  set: (partial: Partial<WorkspaceFields>) => void,
  get: () => WorkspaceFields,
): WorkspaceSlice {
  const fields = workspaceFields.defaults();
  return {
    ...fields,
    ...settersFor(fields, set),
    addMemberTyping: (workspaceId, member) => {
      const typing = get().membersTyping[workspaceId] ?? [];
      if (typing.some((m) => String(m.user_id) === String(member.user_id))) return;
      set({ membersTyping: { ...get().membersTyping, [workspaceId]: [...typing, member] } });
    },
    removeMemberTyping: (workspaceId, userId) => {
      const typing = get().membersTyping[workspaceId];
      if (!typing) return;
      set({
        membersTyping: { ...get().membersTyping, [workspaceId]: typing.filter((m) => String(m.user_id) !== String(userId)) },
      });
    },
    setWorkspaceDraft: (workspaceId) => set({ workspaceDrafts: { ...get().workspaceDrafts, [workspaceId]: true } }),
    removeWorkspaceDraft: (workspaceId) => set({ workspaceDrafts: withoutKey(get().workspaceDrafts, workspaceId) }),
  };
}
