import { Avatar, Skeleton } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { queryKeys } from '../../../core/state/queryKeys';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { useOnline } from '../../../identity/hooks/useOnline';
import { avatarChoice } from '../../workspaceList';
import type { Workspace } from '../../workspaceRecords';

function GroupIcon({ size }: { size: number }) {
  return (
    <svg width={size * 0.6} height={size * 0.6} viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
      <circle cx="9" cy="8" r="3.4" /><path d="M2.5 19.5c.7-3.7 3.3-5.6 6.5-5.6s5.8 1.9 6.5 5.6z" />
      <circle cx="17" cy="9" r="2.7" /><path d="M16.6 14.2c2.6.2 4.3 1.9 4.9 5.3h-4.3c-.3-2-1-3.7-2.2-4.9z" />
    </svg>
  );
}

/** An uploaded workspace picture (a placeholder while it loads). */
function WorkspacePicture({ workspaceId, size }: { workspaceId: string; size: number }) {
  const online = useOnline();
  const picture = useQuery<string>({ queryKey: queryKeys.getWorkspaceAvatar({ workspaceId }), enabled: online });
  if (!picture.data && picture.isLoading) return <Skeleton circle height={size} width={size} data-testid="avatar-placeholder" />;
  if (!picture.data) return <GroupAvatar size={size} />;
  return <Avatar src={picture.data} alt="Workspace Picture" size={size} radius={size} />;
}

function GroupAvatar({ size }: { size: number }) {
  return (
    <Avatar size={size} radius={size} color="gray" variant="filled" aria-label="Group">
      <GroupIcon size={size} />
    </Avatar>
  );
}

/** What represents a workspace: its picture, a person's photo or the group icon. */
export function WorkspaceAvatar({ workspace, size = 44 }: { workspace: Workspace; size?: number }) {
  const choice = avatarChoice(workspace);
  switch (choice.kind) {
    case 'picture':
      return <WorkspacePicture workspaceId={String(workspace.workspace_id)} size={size} />;
    case 'own':
      return <UserAvatar size={size} />;
    case 'person':
      return <UserAvatar person={choice.person} size={size} />;
    case 'group':
      return <GroupAvatar size={size} />;
  }
}
