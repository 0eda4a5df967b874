// "Share in TALVO", "Share Note" and "Share Password": pick a conversation, and the items become its
// queue. Open while the store holds a share request; mounted for the whole signed-in session.
import { Button, Group, Modal, Radio, ScrollArea, Stack, Tabs, Text, TextInput } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { queryKeys } from '../../core/state/queryKeys';
import type { ShareRequest } from '../../core/state/store/filesSlice';
import { useAppStore } from '../../core/state/store/appStore';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { showVaultToast } from '../../vault/vaultToasts';
import { useSignedInUser, useWorkspaceList } from '../hooks/useWorkspaceData';
import { displayName } from '../workspaceList';
import { WorkspaceAvatar } from '../components/list/WorkspaceAvatar';
import { SHARE_FAILED, shareInto, shareTitle } from './shareItems';
import { SHARE_TABS, shareTargets, targetsInTab, type ShareTab, type TargetConnection } from './shareTargets';

const NO_CONNECTIONS: TargetConnection[] = [];

/** "Modified: {MMM DD YYYY}" of the one note or password shared. */
function modifiedLine(item: Record<string, unknown>): string {
  const stamp = item.date_last_updated || item.date_created;
  const date = typeof stamp === 'string' ? dayjs(stamp) : undefined;
  return date?.isValid() ? `Modified: ${date.format('MMM DD YYYY')}` : '';
}

function ShareDialog({ request }: { request: ShareRequest }) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const wide = useLayoutMode() === 'wide';
  const list = useWorkspaceList();
  const connections = useQuery<TargetConnection[]>({ queryKey: queryKeys.getConnections() }).data ?? NO_CONNECTIONS;
  const profile = useSignedInUser();
  const ownUserId = profile?.user_id === undefined ? undefined : String(profile.user_id);
  const [tab, setTab] = useState<ShareTab>(SHARE_TABS[0]);
  useReturnFocus();
  const [term, setTerm] = useState('');
  const [chosen, setChosen] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const targets = useMemo(
    () => shareTargets(list, { connections, ownUserId, excludedWorkspaceId: request.fromWorkspaceId }),
    [list, connections, ownUserId, request.fromWorkspaceId],
  );
  const shown = targetsInTab(targets, tab, term, ownUserId);
  const item = request.kind === 'note' || request.kind === 'password' ? request.items[0] : undefined;
  const close = () => useAppStore.getState().setShareRequest(null);

  const share = async () => {
    const target = targets.find((w) => String(w.workspace_id) === chosen);
    if (!target) return;
    setBusy(true);
    try {
      await shareInto(client, request, target, wide);
      void navigate('/workspaces');
    } catch {
      setBusy(false);
      showVaultToast({ message: item ? SHARE_FAILED.item : SHARE_FAILED.files, status: 'error', duration: 2000 });
    }
  };

  return (
    <Modal opened onClose={close} title={shareTitle(request.kind)} centered size="md" zIndex={400}>
      <Stack gap="sm">
        {item && (
          <Stack gap={0}>
            <Text fw={600} style={{ overflowWrap: 'anywhere' }}>
              {typeof item.name === 'string' && item.name !== '' ? item.name : 'Untitled'}
            </Text>
            <Text size="sm" c="dimmed">
              {modifiedLine(item)}
            </Text>
          </Stack>
        )}
        <Tabs value={tab} onChange={(value) => value && setTab(value as ShareTab)}>
          <Tabs.List grow>
            {SHARE_TABS.map((label) => (
              <Tabs.Tab key={label} value={label}>
                {label}
              </Tabs.Tab>
            ))}
          </Tabs.List>
        </Tabs>
        <TextInput placeholder="Search" aria-label="Search conversations" value={term} onChange={(event) => setTerm(event.currentTarget.value)} />
        <ScrollArea.Autosize mah={320}>
          <Radio.Group value={chosen} onChange={setChosen} aria-label="Conversations">
            <Stack gap="xs" py="xs">
              {shown.map((workspace) => (
                <Radio
                  key={String(workspace.workspace_id)}
                  value={String(workspace.workspace_id)}
                  label={
                    <Group gap="xs" wrap="nowrap">
                      <WorkspaceAvatar workspace={workspace} size={28} />
                      <Text size="sm">{displayName(workspace, ownUserId)}</Text>
                    </Group>
                  }
                />
              ))}
              {shown.length === 0 && (
                <Text size="sm" c="dimmed">
                  No Conversations
                </Text>
              )}
            </Stack>
          </Radio.Group>
        </ScrollArea.Autosize>
        <Group justify="flex-end">
          <Button variant="default" onClick={close}>
            Cancel
          </Button>
          <Button disabled={chosen === null || !targets.some((w) => String(w.workspace_id) === chosen)} loading={busy} onClick={() => void share()}>
            Share
          </Button>
        </Group>
      </Stack>
    </Modal>
  );
}

export function ShareInTalvoDialog() {
  const request = useAppStore((s) => s.shareRequest);
  // Made anew for each request, so no choice of an earlier one carries over.
  return request ? <ShareDialog request={request} /> : null;
}
