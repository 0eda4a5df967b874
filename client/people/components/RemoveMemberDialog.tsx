import { Button, Group, Modal, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useAppStore } from '../../core/state/store/appStore';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { removeConnection } from '../peopleActions';
import type { Connection } from '../peopleRecords';

/** Confirms the removal; stays open when the service refuses (the connection stays removed here). */
export function RemoveMemberDialog({ connection, onClose }: { connection: Connection | null; onClose: () => void }) {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  useReturnFocus(connection !== null);
  const remove = () => {
    if (!connection) return;
    setBusy(true);
    removeConnection(client, connection)
      .then(() => {
        useAppStore.getState().setSelectedConnectionId(null);
        onClose();
      })
      .catch(() => undefined)
      .finally(() => setBusy(false));
  };
  return (
    <Modal opened={connection !== null} onClose={onClose} title="Are you sure?" centered>
      <Text mb="lg">Are you sure you want to remove this member?</Text>
      <Group justify="flex-end">
        <Button variant="default" onClick={onClose}>Cancel</Button>
        <Button color="red" loading={busy} onClick={remove}>Remove</Button>
      </Group>
    </Modal>
  );
}
