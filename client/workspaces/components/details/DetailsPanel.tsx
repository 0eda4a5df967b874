import { Badge, Box, Button, Group, ScrollArea, Stack, Text, Title } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useAppStore } from '../../../core/state/store/appStore';
import { isSupportAccount } from '../../../identity/api/myUserProfileQuery';
import { PhotoUploadButton } from '../../../identity/components/ProfilePhotoPicker';
import { useOnline } from '../../../identity/hooks/useOnline';
import { MemberProfileView } from '../../../identity/profile/MemberProfileView';
import { fullName } from '../../../identity/profile/profileDetails';
import { MemberProfileAction } from '../../../people/components/MemberProfileAction';
import type { Connection } from '../../../people/peopleRecords';
import { sameId } from '../../../vault/vaultRecords';
import { useAskToConfirm } from '../../members/ConfirmDialog';
import { addMembers, leaveGroup, removeMember } from '../../members/memberActions';
import type { MemberRow } from '../../members/memberList';
import { MemberPicker } from '../../members/MemberPicker';
import { MemberRows } from '../../members/MemberRows';
import { headerAction, type HeaderActionKind } from '../../members/membershipRules';
import { memberToasts } from '../../members/memberToasts';
import { useMembers, useMembershipRules } from '../../members/useMembers';
import { refetchMessagesForWorkspace } from '../../messages/messageCache';
import { displayName } from '../../workspaceList';
import { deleteWorkspace, setHidden } from '../../workspaceMutations';
import type { Workspace } from '../../workspaceRecords';
import { WorkspaceAvatar } from '../list/WorkspaceAvatar';
import { ChangePhotoDialog } from './ChangePhotoDialog';
import { WorkspaceNameEditor } from './WorkspaceNameEditor';

/** "Sync Messages" spins this long whatever the pull takes, and cannot be pressed again meanwhile. */
export const SYNC_SPIN_MS = 2000;

/** Hides the direct conversation and closes it; it comes back with its next message. */
function hideConversation(client: ReturnType<typeof useQueryClient>, workspaceId: string): void {
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceId(null);
  if (sameId(store.dmWorkspaceId, workspaceId)) store.setDmWorkspaceId(null);
  void setHidden(client, workspaceId, true);
}

type QueryClient = ReturnType<typeof useQueryClient>;

function closeDetails(): void {
  const store = useAppStore.getState();
  store.setWorkspaceDetailsView(false);
  store.setSelectedWorkspaceMemberId(null);
}

/** The question and the call behind each header action; hiding needs no question. */
function runHeaderAction(
  kind: HeaderActionKind,
  { client, workspace, name, member, ownUserId, ask }: {
    client: QueryClient;
    workspace: Workspace;
    name: string;
    member: MemberRow | undefined;
    ownUserId: string | undefined;
    ask: ReturnType<typeof useAskToConfirm>;
  },
): void {
  const workspaceId = String(workspace.workspace_id);
  if (kind === 'hide-conversation') {
    hideConversation(client, workspaceId);
  } else if (kind === 'remove-member' && member) {
    ask({
      title: 'Remove Member',
      text: `Are you sure you want to remove ${fullName(member.person)} from this group?`,
      confirmLabel: 'Remove',
      run: () => removeMember(client, workspaceId, member.userId).catch((failure: unknown) => memberToasts.failed(failure)),
    });
  } else if (kind === 'leave-group') {
    ask({
      title: 'Leave Group',
      text: `Are you sure you want to leave the group ${name}?`,
      confirmLabel: 'Leave',
      run: () =>
        leaveGroup(client, workspace, ownUserId).then(
          () => memberToasts.leftGroup(name),
          (failure: unknown) => memberToasts.failed(failure),
        ),
    });
  } else if (kind === 'delete-group') {
    ask({
      title: 'Delete Group',
      text: `Are you sure you want to delete the group ${name}?`,
      confirmLabel: 'Delete',
      run: () =>
        deleteWorkspace(client, workspaceId).then(
          () => {
            closeDetails();
            memberToasts.groupDeleted(name);
          },
          (failure: unknown) => memberToasts.failed(failure),
        ),
    });
  }
}

/** The open member's profile: the shared profile view, with direct messages or an invitation for others. */
function MemberProfile({ row }: { row: MemberRow }) {
  const relation = row.self ? 'self' : row.connection ? 'connection' : 'other';
  const action = row.self ? undefined : (
    <MemberProfileAction user={{ ...row.person, user_id: row.userId }} connection={row.connection} />
  );
  return (
    <Box p="xl" maw={480} mx="auto" w="100%">
      <MemberProfileView person={row.person} relation={relation} action={action} />
    </Box>
  );
}

/**
 * "Details" of the open conversation: picture, name, support badge, "Sync Messages" and the members;
 * "Profile" while a member is open. The header's right-hand action follows ownership and what is open.
 */
export function DetailsPanel({ workspace, ownUserId, wide }: { workspace: Workspace; ownUserId: string | undefined; wide: boolean }) {
  const client = useQueryClient();
  const online = useOnline();
  const ask = useAskToConfirm();
  const [editingName, setEditingName] = useState(false);
  const [changingPhoto, setChangingPhoto] = useState(false);
  const [picking, setPicking] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const workspaceId = String(workspace.workspace_id);
  const name = displayName(workspace, ownUserId);
  const rules = useMembershipRules(workspace, ownUserId);
  const members = useMembers(workspace);
  const memberId = useAppStore((s) => s.selectedWorkspaceMemberId);
  const member = memberId === null ? undefined : members.rows.find((r) => sameId(r.userId, memberId));
  const action = headerAction(workspace, rules, { wide, profileOf: member });

  useEffect(() => {
    if (!syncing) return;
    const timer = setTimeout(() => setSyncing(false), SYNC_SPIN_MS);
    return () => clearTimeout(timer);
  }, [syncing]);
  const sync = () => {
    setSyncing(true);
    refetchMessagesForWorkspace(client, workspaceId).catch(() => undefined);
  };
  const back = () => {
    const store = useAppStore.getState();
    if (member) store.setSelectedWorkspaceMemberId(null);
    else closeDetails();
  };
  const add = async (chosen: Connection[]): Promise<boolean> => {
    try {
      await addMembers(client, workspaceId, chosen.map((c) => String(c.user_id)), rules.owner);
      if (!rules.owner) memberToasts.requestsSent();
      return true;
    } catch (failure) {
      memberToasts.unableToAdd(failure);
      return false;
    }
  };

  return (
    <Stack gap={0} h="100%" data-testid="workspace-details">
      <Box
        px="md"
        py="sm"
        style={{ display: 'grid', gridTemplateColumns: '1fr auto 1fr', alignItems: 'center', borderBottom: '1px solid var(--mantine-color-gray-3)' }}
      >
        <Button variant="subtle" px={6} onClick={back} style={{ justifySelf: 'start' }}>
          Back
        </Button>
        {/* The screen's heading in the narrow layout, where the list and its "Messages" are away. */}
        <Title order={wide ? 2 : 1} size="h4">
          {member ? 'Profile' : 'Details'}
        </Title>
        {action ? (
          <Button
            variant="subtle"
            color="red"
            px={6}
            style={{ justifySelf: 'end' }}
            onClick={() => runHeaderAction(action.kind, { client, workspace, name, member, ownUserId, ask })}
          >
            {action.label}
          </Button>
        ) : (
          <span />
        )}
      </Box>
      <ScrollArea style={{ flex: 1 }}>
        {member ? (
          <MemberProfile row={member} />
        ) : (
          <>
            <Stack align="center" gap="sm" p="lg">
              <Box pos="relative" w="fit-content">
                <WorkspaceAvatar workspace={workspace} size={96} />
                {rules.renameOffered && <PhotoUploadButton onClick={() => setChangingPhoto(true)} />}
              </Box>
              {editingName ? (
                <WorkspaceNameEditor workspaceId={workspaceId} name={name} onDone={() => setEditingName(false)} />
              ) : (
                <Group gap="xs">
                  <Text fw={700} fz="lg" data-testid="details-name">
                    {name}
                  </Text>
                  {rules.renameOffered && (
                    <Button variant="subtle" size="compact-sm" onClick={() => setEditingName(true)}>
                      Edit Workspace Name
                    </Button>
                  )}
                </Group>
              )}
              {isSupportAccount(workspace.primary_user) && <Badge variant="light">Support</Badge>}
              <Button variant="light" onClick={sync} loading={syncing} disabled={!online}>
                Sync Messages
              </Button>
            </Stack>
            <MemberRows
              rows={members.rows}
              group={!workspace.is_direct}
              addOffered={rules.addMemberOffered}
              online={online}
              onAdd={() => setPicking(true)}
            />
          </>
        )}
      </ScrollArea>
      {changingPhoto && <ChangePhotoDialog workspace={workspace} onClose={() => setChangingPhoto(false)} />}
      {picking && <MemberPicker members={members.entries} onConfirm={add} onClose={() => setPicking(false)} />}
    </Stack>
  );
}
