import { Box, Button, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { UserAvatar } from '../../identity/components/UserAvatar';
import { fullName } from '../../identity/profile/profileDetails';
import { useInvitations } from '../../people/api/peopleQueries';
import { requestToConnect } from '../../people/peopleActions';
import { hasPendingInvitation } from '../../people/peopleList';
import { peopleToasts } from '../../people/peopleToasts';
import { useAppStore } from '../../core/state/store/appStore';
import { connectButton, opensProfile, ringColor, type MemberPerson, type MemberRow } from './memberList';

/** The member's picture in a ring: blue for the user and connections, orange for others. */
export function RingedAvatar({ person, ring, size }: { person: MemberPerson; ring: 'blue' | 'orange'; size: number }) {
  return (
    <Box
      data-ring={ring}
      style={{ borderRadius: '50%', padding: 2, border: `2px solid var(--mantine-color-${ring}-6)`, lineHeight: 0, flexShrink: 0 }}
    >
      <UserAvatar person={person} size={size} />
    </Box>
  );
}

function Crown() {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" fill="var(--mantine-color-yellow-6)" aria-hidden="true" data-testid="owner-crown">
      <path d="M3 7l4.5 4L12 4l4.5 7L21 7l-2 12H5z" />
    </svg>
  );
}

function ConnectControl({ row }: { row: MemberRow }) {
  const client = useQueryClient();
  const invitations = useInvitations();
  const [sending, setSending] = useState(false);
  const button = connectButton(row, hasPendingInvitation(invitations, row.userId));
  if (!button.shown) return null;
  const connect = () => {
    setSending(true);
    const { person } = row;
    requestToConnect(client, { user_id: row.userId, first_name: person.first_name, last_name: person.last_name })
      .then(() => peopleToasts.invitationSentTo(fullName(person)))
      .catch(() => peopleToasts.unableToSendInvitation())
      .finally(() => setSending(false));
  };
  return (
    <Button size="compact-sm" variant="light" disabled={button.disabled} loading={sending} onClick={connect}>
      {button.label}
    </Button>
  );
}

function MemberRowView({ row, group }: { row: MemberRow; group: boolean }) {
  const name = fullName(row.person);
  const label = (
    <Group gap="sm" wrap="nowrap" style={{ minWidth: 0 }}>
      <RingedAvatar person={row.person} ring={ringColor(row)} size={36} />
      <Text size="sm" fw={500} truncate data-testid="member-name">
        {row.owner && group ? `${name} (Owner)` : name}
      </Text>
      {row.owner && group && <Crown />}
    </Group>
  );
  return (
    <Group justify="space-between" wrap="nowrap" gap="xs" data-testid="member-row" data-user-id={row.userId}>
      {opensProfile(row) ? (
        <UnstyledButton style={{ flex: 1, minWidth: 0 }} onClick={() => useAppStore.getState().setSelectedWorkspaceMemberId(row.userId)}>
          {label}
        </UnstyledButton>
      ) : (
        <Box style={{ flex: 1, minWidth: 0 }}>{label}</Box>
      )}
      <ConnectControl row={row} />
    </Group>
  );
}

/** "Members" with "Add member" (when offered), then one row per displayed member. */
export function MemberRows({
  rows,
  group,
  addOffered,
  online,
  onAdd,
}: {
  rows: MemberRow[];
  group: boolean;
  addOffered: boolean;
  online: boolean;
  onAdd: () => void;
}) {
  return (
    <Stack gap="xs" px="lg" pb="lg" data-testid="member-list">
      <Group justify="space-between">
        <Text fw={700}>Members</Text>
        {addOffered && (
          <Button
            variant="subtle"
            size="compact-sm"
            onClick={onAdd}
            disabled={!online}
            style={online ? undefined : { cursor: 'not-allowed', pointerEvents: 'auto' }}
          >
            Add member
          </Button>
        )}
      </Group>
      {rows.map((row) => (
        <MemberRowView key={row.userId} row={row} group={group} />
      ))}
    </Stack>
  );
}
