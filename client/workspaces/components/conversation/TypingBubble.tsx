import { Group, Paper, Text } from '@mantine/core';
import type { TypingMember } from '../../../core/state/store/workspaceSlice';
import { UserAvatar } from '../../../identity/components/UserAvatar';
import { typingText } from '../../typing/typing';

/** After the newest message while others type: the first typing member's picture and a bubble of dots. */
export function TypingBubble({ members }: { members: TypingMember[] }) {
  const first = members[0];
  if (!first) return null;
  return (
    <Group gap="xs" px="md" py={6} wrap="nowrap" role="status" aria-label={typingText(members)}>
      <UserAvatar person={first} size={32} />
      <Paper radius="lg" px="sm" py={6} bg="gray.1">
        <Text size="sm" c="dimmed" aria-hidden="true">
          {'\u2022\u2022\u2022'}
        </Text>
      </Paper>
    </Group>
  );
}
