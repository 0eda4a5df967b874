// The attachments of a message as names and states; notes and passwords as small cards.
import { Card, Group, Stack, Text } from '@mantine/core';
import dayjs from 'dayjs';
import type { Message, MessageAttachment } from '../../workspaceRecords';

export const EXPIRED_COPY = 'This copy is expired';

function itemDateLine(attachment: MessageAttachment): string {
  const updated = typeof attachment.date_last_updated === 'string' ? attachment.date_last_updated : undefined;
  const created = typeof attachment.date_created === 'string' ? attachment.date_created : undefined;
  if (updated) return `Updated: ${dayjs(updated).format('MMM DD, YYYY')}`;
  return created ? `Created: ${dayjs(created).format('MMM DD, YYYY')}` : '';
}

function ItemCard({ attachment, expired }: { attachment: MessageAttachment; expired: boolean }) {
  return (
    <Card withBorder padding="xs" radius="md" w={240}>
      <Text size="xs" c="dimmed">
        {attachment.note_id !== undefined ? 'Note' : 'Password'}
      </Text>
      <Text size="sm" fw={600} truncate>
        {attachment.name ?? ''}
      </Text>
      <Text size="xs" c="dimmed">
        {expired ? EXPIRED_COPY : itemDateLine(attachment)}
      </Text>
    </Card>
  );
}

function FileLine({ attachment }: { attachment: MessageAttachment }) {
  const status = attachment.status?.description;
  return (
    <Group gap={6} wrap="nowrap">
      <Text size="sm" truncate>
        {attachment.name ?? ''}
      </Text>
      {status && status !== 'Available' && (
        <Text size="xs" c="dimmed">
          {status}
        </Text>
      )}
    </Group>
  );
}

export function AttachmentList({
  message,
  isExpired,
}: {
  message: Message;
  isExpired: (message: Message, attachment: MessageAttachment) => boolean;
}) {
  const attachments = message.attachments ?? [];
  if (attachments.length === 0) return null;
  return (
    <Stack gap={4} mb={4}>
      {attachments.map((attachment, index) =>
        attachment.note_id !== undefined || attachment.password_id !== undefined ? (
          <ItemCard key={index} attachment={attachment} expired={isExpired(message, attachment)} />
        ) : (
          <FileLine key={index} attachment={attachment} />
        ),
      )}
    </Stack>
  );
}
