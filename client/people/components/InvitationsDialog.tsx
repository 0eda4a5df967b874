import { ActionIcon, Button, Group, Modal, Stack, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useReducer, useState, type ReactNode } from 'react';
import { failureText } from '../../core/http/httpClient';
import { useAppStore } from '../../core/state/store/appStore';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { showVaultToast } from '../../vault/vaultToasts';
import { invitationsQuery } from '../api/peopleQueries';
import { useOpenDirectWorkspace } from '../hooks/useDirectMessages';
import { cardsReducer, dialogSnapshot, isAccepted, positionText } from '../invitationDialog';
import { acceptInvitation, connectionWorkspace, declineInvitation, limitMessage, resendInvitation, revokeInvitation } from '../peopleActions';
import { companyText, invitationName, invitationNumber, SECTION_TITLES } from '../peopleList';
import type { Invitation, InvitationKind } from '../peopleRecords';
import { peopleToasts } from '../peopleToasts';
import { InvitationAvatar } from './InvitationAvatar';

function useDialogOpen(kind: InvitationKind): [boolean, (open: boolean) => void] {
  const open = useAppStore((s) => (kind === 'sent' ? s.sentInvitationsModalIsOpen : s.receivedInvitationsModalIsOpen));
  const setOpen = useCallback(
    (value: boolean) => {
      const store = useAppStore.getState();
      if (kind === 'sent') store.setSentInvitationsModalIsOpen(value);
      else store.setReceivedInvitationsModalIsOpen(value);
    },
    [kind],
  );
  return [open, setOpen];
}

function InvitationCard({ invitation }: { invitation: Invitation }) {
  const number = invitationNumber(invitation);
  const name = invitationName(invitation);
  return (
    <Stack align="center" gap={6} data-testid="invitation-card">
      <InvitationAvatar invitation={invitation} size={96} />
      <Text fw={600} size="lg">{name}</Text>
      {number && number !== name && <Text c="dimmed">{number}</Text>}
      <Text size="sm" c="dimmed">{companyText(invitation.user)}</Text>
    </Stack>
  );
}

/**
 * "Connection Requests" (received) or "Requested Connections" (sent): one card at a time from a
 * snapshot taken when the dialog opens, with the selected invitation first.
 */
export function InvitationsDialog({ kind }: { kind: InvitationKind }) {
  const client = useQueryClient();
  const openDirect = useOpenDirectWorkspace();
  const [open, setOpen] = useDialogOpen(kind);
  const list = useQuery({ ...invitationsQuery, enabled: open }).data;
  const [state, dispatch] = useReducer(cardsReducer, null);
  const [busy, setBusy] = useState(false);

  // The snapshot is taken once the dialog is open and the list is there (after a restart it may
  // still be loading).
  if (!open && state) dispatch({ type: 'close' });
  if (open && !state && list && list[kind].length > 0) {
    dispatch({ type: 'open', snapshot: dialogSnapshot(list[kind], useAppStore.getState().selectedInvitationId) });
  }

  const close = useCallback(() => {
    setOpen(false);
    useAppStore.getState().setSelectedInvitationId(null);
  }, [setOpen]);

  // Nothing to show (the last card went, or an open dialog came back to an empty list): it closes.
  const empty = open && ((state !== null && state.cards.length === 0) || (!state && list !== undefined && list[kind].length === 0));
  useEffect(() => {
    if (empty) close();
  }, [empty, close]);

  const card = state?.cards[state.index];
  const dropShown = (invitationId: Invitation['invitation_id']) => dispatch({ type: 'drop', invitationId });
  const run = (action: () => Promise<void>) => {
    setBusy(true);
    void action().finally(() => setBusy(false));
  };

  let buttons: ReactNode = null;
  if (card && kind === 'received' && isAccepted(card)) {
    buttons = (
      <Button
        onClick={() => {
          close();
          void connectionWorkspace(client, card.connection_id).then((workspace) => {
            if (workspace) openDirect(workspace, 0);
          });
        }}
      >
        Message
      </Button>
    );
  } else if (card && kind === 'received') {
    buttons = (
      <>
        <Button variant="default" disabled={busy} onClick={() => {
          dropShown(card.invitation_id);
          void declineInvitation(client, card.invitation_id);
        }}>Decline</Button>
        <Button loading={busy} onClick={() => run(async () => {
          const connectionId = await acceptInvitation(client, card.invitation_id).catch(() => null);
          if (connectionId !== null) dispatch({ type: 'accepted', invitationId: card.invitation_id, connectionId });
        })}>Accept</Button>
      </>
    );
  } else if (card) {
    buttons = (
      <>
        <Button variant="default" color="red" disabled={busy} onClick={() => run(async () => {
          try {
            await revokeInvitation(client, card.invitation_id);
            peopleToasts.invitationRevoked();
            dropShown(card.invitation_id);
          } catch (error) {
            showVaultToast({ message: failureText(error), status: 'error', duration: 6000, position: 'top-center' });
          }
        })}>Revoke</Button>
        <Button loading={busy} onClick={() => run(async () => {
          try {
            await resendInvitation(card);
            peopleToasts.invitationResent();
            close();
          } catch (error) {
            peopleToasts.invitationFailed(limitMessage(error));
          }
        })}>Resend</Button>
      </>
    );
  }

  useReturnFocus(open && !!card);
  const position = state ? positionText(state) : null;
  return (
    <Modal opened={open && !!card} onClose={close} title={kind === 'sent' ? SECTION_TITLES.sent : SECTION_TITLES.received} centered>
      {card && state && (
        <Stack gap="lg">
          <Group justify="space-between" wrap="nowrap">
            <ActionIcon variant="subtle" aria-label="Previous Invitation" disabled={state.index === 0} onClick={() => dispatch({ type: 'step', by: -1 })}>‹</ActionIcon>
            <InvitationCard invitation={card} />
            <ActionIcon variant="subtle" aria-label="Next Invitation" disabled={state.index >= state.cards.length - 1} onClick={() => dispatch({ type: 'step', by: 1 })}>›</ActionIcon>
          </Group>
          {position && <Text ta="center" size="sm" c="dimmed" data-testid="invitation-position">{position}</Text>}
          <Group justify="center">{buttons}</Group>
        </Stack>
      )}
    </Modal>
  );
}
