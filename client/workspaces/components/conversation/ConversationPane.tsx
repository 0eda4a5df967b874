// The open workspace: its timeline and, when it accepts posts, the composer.
import { Box, Stack } from '@mantine/core';
import { useSignedInUser, useWorkspaceList } from '../../hooks/useWorkspaceData';
import { sameId } from '../../../vault/vaultRecords';
import { acceptsPosts } from '../../members/membershipRules';
import { Composer } from './Composer';
import { useMessagesLoaded, useOpeningPull, useReadMarkerTriggers, useSettling } from './conversationLifecycle';
import { Timeline } from './Timeline';

export function ConversationPane({ workspaceId }: { workspaceId: string }) {
  const workspace = useWorkspaceList().find((w) => sameId(w.workspace_id, workspaceId));
  const profile = useSignedInUser();
  const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);
  const settling = useSettling();
  const loaded = useMessagesLoaded(workspaceId);
  useOpeningPull(workspaceId);
  useReadMarkerTriggers(workspaceId, loaded && !settling);
  if (!workspace) return null;
  const posts = acceptsPosts(workspace, ownUserId);
  return (
    <Stack gap={0} h="100%">
      <Box style={{ flex: 1, minHeight: 0 }}>
        <Timeline workspace={workspace} ownUserId={ownUserId} acceptsPosts={posts} settling={settling} loaded={loaded} />
      </Box>
      {posts && <Composer workspaceId={workspaceId} />}
    </Stack>
  );
}
