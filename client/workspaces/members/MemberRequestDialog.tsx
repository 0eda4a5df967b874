import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { UserAvatar } from '../../identity/components/UserAvatar';
import { fullName } from '../../identity/profile/profileDetails';
import { acceptMemberRequest, declineMemberRequest } from './memberActions';
import { requestNumberText, type MemberEntry } from './memberList';
import { memberToasts } from './memberToasts';

/**
 * "Group Member Request": the requests one at a time, as the member list holds them; each handled
 * request leaves the list, and the dialog closes once none is left.
 */
export function MemberRequestDialog({ workspaceId, requests, onClose }: { workspaceId: string; requests: MemberEntry[]; onClose: () => void }) {
  const client = useQueryClient();
  const [index, setIndex] = useState(0);
  const [busy, setBusy] = useState<'accept' | 'decline' | null>(null);
  const count = requests.length;
  const at = Math.min(index, Math.max(count - 1, 0));
  const request = requests[at];
  useReturnFocus();

  useEffect(() => {
    if (count === 0) onClose();
  }, [count, onClose]);
  if (!request) return null;

  const userId = String(request.user_id);
  const handle = (kind: 'accept' | 'decline') => {
    setBusy(kind);
    (kind === 'accept' ? acceptMemberRequest : declineMemberRequest)(client, workspaceId, userId)
      .catch((failure: unknown) => memberToasts.failed(failure))
      .finally(() => setBusy(null));
  };

  return (
    <Modal opened onClose={onClose} title="Group Member Request" centered>
      <Stack align="center" gap="sm" data-testid="member-request">
        {count > 1 && (
          <Group gap="xs">
            <Button variant="subtle" size="compact-sm" aria-label="Previous request" disabled={at === 0} onClick={() => setIndex(at - 1)}>
              ‹
            </Button>
            <Text size="sm" data-testid="member-request-position">{`${at + 1} of ${count}`}</Text>
            <Button variant="subtle" size="compact-sm" aria-label="Next request" disabled={at >= count - 1} onClick={() => setIndex(at + 1)}>
              ›
            </Button>
          </Group>
        )}
        <UserAvatar person={request} size={96} />
        <Text fw={700} data-testid="member-request-name">{fullName(request)}</Text>
        <Text size="sm" c="dimmed" data-testid="member-request-number">{requestNumberText(request.mobile_number)}</Text>
        <Group>
          <Button variant="default" color="red" loading={busy === 'decline'} disabled={busy !== null} onClick={() => handle('decline')}>
            Decline
          </Button>
          <Button loading={busy === 'accept'} disabled={busy !== null} onClick={() => handle('accept')}>
            Accept
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}
