import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { TEXTS } from '../identityTexts';

export function LogOutDialog({ opened, onClose, onSignOut, isSigningOut }: {
  opened: boolean;
  onClose: () => void;
  onSignOut: () => Promise<void>;
  isSigningOut: boolean;
}) {
  const [pending, setPending] = useState(false);
  const busy = pending || isSigningOut;
  useReturnFocus(opened);
  const logOut = async () => {
    setPending(true);
    try {
      await onSignOut();
    } finally {
      setPending(false);
    }
  };
  return (
    <Modal opened={opened} onClose={() => !busy && onClose()} title="Are you sure?" centered>
      <Stack>
        <Text style={{ whiteSpace: 'pre-line' }}>{TEXTS.logOutText}</Text>
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose} disabled={busy}>Cancel</Button>
          <Button color="red" onClick={() => void logOut()} loading={busy}>Log Out</Button>
        </Group>
      </Stack>
    </Modal>
  );
}
