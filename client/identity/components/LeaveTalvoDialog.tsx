import { Button, Group, Modal, Stack, Text, Textarea, TextInput } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { USAGE_EVENTS } from '../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../notifications/usageEvents/recordUsageEvent';
import { failureText } from '../../core/http/httpClient';
import { useReturnFocus } from '../../core/ui/useReturnFocus';
import { userProfileService } from '../api/userProfileService';
import { TEXTS } from '../identityTexts';
import { invalidateConnectionPhotos } from '../profile/profileDeleted';
import { accountDeletedEventValue } from '../profile/profileDetails';
import { showErrorToast } from './identityToasts';

const CONFIRM_WORD = 'CONFIRM';

type Stage = 'confirm' | 'why';

/** Account deletion: type CONFIRM, optionally say why, then the account goes and the user is signed out. */
export function LeaveTalvoDialog({ stage, onStageChange, mobileNumber, onSignOut }: {
  stage: Stage | null;
  onStageChange: (stage: Stage | null) => void;
  mobileNumber: string | undefined;
  onSignOut: () => Promise<void>;
}) {
  const queryClient = useQueryClient();
  const [confirmation, setConfirmation] = useState('');
  const [comment, setComment] = useState('');
  const [deleting, setDeleting] = useState(false);
  // Both steps are one dialog to the user: focus goes back to "Leave TALVO" from either.
  useReturnFocus(stage !== null);

  const close = () => {
    if (deleting) return;
    setConfirmation('');
    setComment('');
    onStageChange(null);
  };

  const deleteAccount = async () => {
    setDeleting(true);
    try {
      await recordUsageEvent(USAGE_EVENTS.account.ACCOUNT_DELETED, accountDeletedEventValue(comment, mobileNumber));
      invalidateConnectionPhotos(queryClient);
      await userProfileService.deleteMyAccount();
    } catch (failure) {
      // The account is still there: the dialog stays open.
      showErrorToast(failureText(failure));
      setDeleting(false);
      return;
    }
    await onSignOut();
    setDeleting(false);
  };

  return (
    <>
      <Modal opened={stage === 'confirm'} onClose={close} title="Are you sure?" centered>
        <Stack>
          <Text>{TEXTS.deleteWarning}</Text>
          <TextInput
            placeholder="Type CONFIRM to proceed"
            aria-label="Type CONFIRM to proceed"
            value={confirmation}
            onChange={(e) => setConfirmation(e.currentTarget.value)}
            data-autofocus
          />
          <Group justify="flex-end">
            <Button variant="default" onClick={close}>Cancel</Button>
            <Button color="red" disabled={confirmation !== CONFIRM_WORD} onClick={() => onStageChange('why')}>Next</Button>
          </Group>
        </Stack>
      </Modal>
      <Modal opened={stage === 'why'} onClose={close} title="May we ask why?" centered>
        <Stack>
          <Text>{TEXTS.deleteWhy}</Text>
          <Textarea placeholder="Leave feedback here" aria-label="Leave feedback here" autosize minRows={3} value={comment} onChange={(e) => setComment(e.currentTarget.value)} />
          <Group justify="flex-end">
            <Button variant="default" onClick={close} disabled={deleting}>Cancel</Button>
            <Button color="red" onClick={() => void deleteAccount()} loading={deleting}>Delete Account</Button>
          </Group>
        </Stack>
      </Modal>
    </>
  );
}
