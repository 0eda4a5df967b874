import { ActionIcon, Box, Button, Group, Stack, Text, UnstyledButton } from '@mantine/core';
import type { ReactNode } from 'react';
import { UserAvatar } from '../../identity/components/UserAvatar';
import { countryOfNumber, flagEmoji } from '../../identity/phoneNumber/phoneNumbers';
import { fullName } from '../../identity/profile/profileDetails';
import { MessagesIcon } from '../../core/ui/icons';
import { isPlaceholderName } from '../contactName';
import { companyText, invitationName, invitationNumber } from '../peopleList';
import type { Connection, Invitation } from '../peopleRecords';
import { InvitationAvatar } from './InvitationAvatar';

export const HEADER_HEIGHT = 33;
export const ROW_HEIGHT = { wide: 92, narrow: 88 } as const;

export function HeaderRow({ title }: { title: string }) {
  return (
    <Box h={HEADER_HEIGHT} px="md" bg="gray.1" style={{ display: 'flex', alignItems: 'center' }} data-testid="people-header">
      <Text size="sm" fw={600} c="dimmed">{title}</Text>
    </Box>
  );
}

function RowFrame({ height, selected, children, testId }: { height: number; selected?: boolean; children: ReactNode; testId: string }) {
  return (
    <Group
      h={height}
      px="md"
      gap="sm"
      wrap="nowrap"
      data-testid={testId}
      style={{ borderBottom: '1px solid var(--mantine-color-gray-2)', background: selected ? 'var(--mantine-color-blue-0)' : undefined }}
    >
      {children}
    </Group>
  );
}

function Lines({ first, second }: { first: string; second: string }) {
  return (
    <Stack gap={2} style={{ flex: 1, minWidth: 0 }}>
      <Text fw={600} truncate="end">{first}</Text>
      <Text size="sm" c="dimmed" truncate="end">{second}</Text>
    </Stack>
  );
}

export function ConnectionRow({ connection, height, selected, onSelect, onDirectMessages }: {
  connection: Connection;
  height: number;
  selected: boolean;
  onSelect: () => void;
  onDirectMessages: () => void;
}) {
  const country = countryOfNumber(connection.mobile_number);
  return (
    <RowFrame height={height} selected={selected} testId="connection-row">
      {/* The row's text selects it; the direct-messages icon beside it is a button of its own. */}
      <UnstyledButton
        onClick={onSelect}
        aria-pressed={selected}
        style={{ flex: 1, minWidth: 0, display: 'flex', alignItems: 'center', gap: 'var(--mantine-spacing-sm)', alignSelf: 'stretch' }}
      >
        <UserAvatar person={connection} size={50} />
        <Lines first={fullName(connection)} second={companyText(connection)} />
        {country && <span aria-label={country.name} role="img" style={{ fontSize: 20 }}>{flagEmoji(country.code)}</span>}
      </UnstyledButton>
      <ActionIcon variant="subtle" size="lg" aria-label="Go to Direct Messages" onClick={onDirectMessages}>
        <MessagesIcon />
      </ActionIcon>
    </RowFrame>
  );
}

export function InvitationRow({ invitation, kind, height, onView }: { invitation: Invitation; kind: 'sent' | 'received'; height: number; onView: () => void }) {
  const placeholder = isPlaceholderName(invitation.user);
  let lines: ReactNode;
  if (kind === 'received') lines = <Lines first={invitationName(invitation)} second={companyText(invitation.user)} />;
  else if (placeholder) lines = <Stack gap={2} style={{ flex: 1, minWidth: 0 }}><Text fw={600} truncate="end">{invitationNumber(invitation)}</Text></Stack>;
  else lines = <Lines first={invitationName(invitation)} second={invitationNumber(invitation)} />;
  return (
    <RowFrame height={height} testId={kind === 'received' ? 'received-invitation-row' : 'sent-invitation-row'}>
      <InvitationAvatar invitation={invitation} size={50} />
      {lines}
      <Button variant="light" size="xs" onClick={onView}>View</Button>
    </RowFrame>
  );
}
