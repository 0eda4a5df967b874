import { Anchor, Button, Modal, Stack, Text, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { writeClipboardText } from '../../core/host/host';
import { settings } from '../../core/settings/settings';
import { useAppStore } from '../../core/state/store/appStore';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { PhoneNumberField } from '../../identity/components/PhoneNumberField';
import { isValidNumber } from '../../identity/phoneNumber/phoneNumbers';
import { invitationMessage } from '../contactName';
import { openDirectWorkspace } from '../directWorkspace';
import { invitationWorkspaceAfterSend, inviteByNumber } from '../peopleActions';
import { peopleToasts } from '../peopleToasts';

/** The new pending conversation is selected this much after the page change. */
const SELECT_AFTER_MS = 200;

function CopyScreen() {
  const [copied, setCopied] = useState(false);
  const ios = settings.IOS_INVITATION_LINK ?? '';
  const android = settings.ANDROID_INVITATION_LINK ?? '';
  return (
    <Stack gap="sm" data-testid="invitation-copy-screen">
      <Text>Send this message to the person you invited to direct them to the TALVO mobile app:</Text>
      <Text>I'm inviting you to install TALVO.</Text>
      <Text>This is a product I trust, if you have questions get in touch with me.</Text>
      <Text>iOS: <Anchor href={ios} target="_blank" rel="noreferrer">{ios}</Anchor></Text>
      <Text>Android: <Anchor href={android} target="_blank" rel="noreferrer">{android}</Anchor></Text>
      <Button
        onClick={() => void writeClipboardText(invitationMessage(ios, android)).then(() => setCopied(true)).catch(() => undefined)}
      >
        {copied ? 'Copied' : 'Copy to Clipboard'}
      </Button>
    </Stack>
  );
}

/** "Invite Member": an invitation by number, then the pending conversation it made. */
export function InviteMemberDialog() {
  const client = useQueryClient();
  const navigate = useNavigate();
  const wide = useLayoutMode() === 'wide';
  const opened = useAppStore((s) => s.inviteMemberModalIsOpen);
  const [name, setName] = useState('');
  const [number, setNumber] = useState('');
  const [copyScreen, setCopyScreen] = useState(false);
  const [sending, setSending] = useState(false);
  useReturnFocus(opened);

  const close = () => {
    useAppStore.getState().setInviteMemberModalIsOpen(false);
    setCopyScreen(false);
  };

  const send = async () => {
    if (!isValidNumber(number) || sending) return;
    setSending(true);
    const outcome = await inviteByNumber(number, name).finally(() => setSending(false));
    switch (outcome.kind) {
      case 'abandoned':
        return;
      case 'duplicate':
        peopleToasts.invitationLinkCreated();
        setNumber('');
        close();
        return;
      case 'already-connected':
        peopleToasts.alreadyConnected();
        close();
        return;
      case 'failed':
        peopleToasts.invitationFailed(outcome.message);
        close();
        return;
      case 'sent': {
        setName('');
        setNumber('');
        if (outcome.member || !wide) close();
        else setCopyScreen(true);
        const store = useAppStore.getState();
        store.setGlobalLoadingSpinnerVisible(true);
        const workspace = await invitationWorkspaceAfterSend(client, outcome.answer.invitation_id);
        if (!workspace) {
          store.setGlobalLoadingSpinnerVisible(false);
          return;
        }
        openDirectWorkspace(client, workspace, { navigate: (path) => void navigate(path), wide, selectAfterMs: SELECT_AFTER_MS });
        setTimeout(() => useAppStore.getState().setGlobalLoadingSpinnerVisible(false), SELECT_AFTER_MS);
      }
    }
  };

  return (
    <Modal opened={opened} onClose={close} title="Invite Member" centered>
      {copyScreen ? (
        <CopyScreen />
      ) : (
        <Stack gap="md">
          <TextInput label="Contact Name" placeholder="Contact Name (Optional)" value={name} onChange={(e) => setName(e.currentTarget.value)} />
          <PhoneNumberField value={number} onChange={setNumber} onSubmit={() => void send()} placeholder="Enter Mobile Number" />
          <Button disabled={!isValidNumber(number)} loading={sending} onClick={() => void send()}>Send Invitation</Button>
        </Stack>
      )}
    </Modal>
  );
}
