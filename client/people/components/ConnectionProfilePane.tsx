import { Box, Button, Group, ScrollArea, Stack } from '@mantine/core';
import { isSupportAccount } from '../../identity/api/myUserProfileQuery';
import { MemberProfileView } from '../../identity/profile/MemberProfileView';
import type { Connection } from '../peopleRecords';
import { MemberProfileAction } from './MemberProfileAction';

/** The selected connection's profile, with "Remove Member" in its header (not for the support account). */
export function ConnectionProfilePane({ connection, onRemove, onBack }: { connection: Connection; onRemove: () => void; onBack?: () => void }) {
  return (
    <Stack gap={0} h="100%" data-testid="connection-profile">
      <Group justify={onBack ? 'space-between' : 'flex-end'} p="sm" mih={56} style={{ borderBottom: '1px solid var(--mantine-color-gray-3)' }}>
        {onBack && <Button variant="subtle" onClick={onBack}>Back</Button>}
        {!isSupportAccount(connection) && (
          <Button variant="subtle" color="red" onClick={onRemove}>Remove Member</Button>
        )}
      </Group>
      <ScrollArea style={{ flex: 1 }}>
        <Box p="xl" maw={480} mx="auto">
          <MemberProfileView person={connection} relation="connection" action={<MemberProfileAction user={connection} connection={connection} />} />
        </Box>
      </ScrollArea>
    </Stack>
  );
}
