// A shared note or password: its name and date, or that the copy is expired, with a saved or save
// mark; a click saves it, offers to update the vault's older copy, or opens the vault's item.
import { Button, Group, Modal, Stack, Text } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { memo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { queryKeys } from '../../core/state/queryKeys';
import { useLayoutMode } from '../../core/ui/useLayoutMode';
import type { Note } from '../../vault/notes/noteRecords';
import type { PasswordEntry } from '../../vault/passwords/passwordRecords';
import type { MessageAttachment } from '../workspaceRecords';
import classes from './attachments.module.css';
import { cardAction, cardMark, EXPIRED_COPY, itemDateLine, itemId, itemKind, type CardSituation } from './itemCards';
import { savedCopyIn, useLinkedCopyId } from './savedCopies';
import { openInVault, saveSharedItem, type SaveMode } from './sharedItems';

/** The vault's copy of the card's item, from the lists the sign-in prefetch filled (a card fetches nothing). */
function useVaultCopy(attachment: MessageAttachment): Note | PasswordEntry | undefined {
  const kind = itemKind(attachment);
  const id = itemId(attachment) ?? '';
  const linked = useLinkedCopyId(kind, id);
  const notes = useQuery<Note[]>({ queryKey: queryKeys.getNotes(), enabled: false }).data;
  const passwords = useQuery<PasswordEntry[]>({ queryKey: queryKeys.getPasswords(), enabled: false }).data;
  if (kind === 'note') return savedCopyIn(notes, (n) => String(n.note_id), id, linked);
  if (kind === 'password') return savedCopyIn(passwords, (p) => String(p.password_id), id, linked);
  return undefined;
}

const vaultIdOf = (copy: Note | PasswordEntry | undefined): string | undefined => {
  if (!copy) return undefined;
  const id = 'note_id' in copy ? copy.note_id : (copy as PasswordEntry).password_id;
  return id === undefined || id === null ? undefined : String(id);
};

function UpdateDialog({ kind, onChoose, onClose }: { kind: 'note' | 'password'; onChoose: (mode: SaveMode) => void; onClose: () => void }) {
  const wide = useLayoutMode() === 'wide';
  return (
    <Modal opened onClose={onClose} title={kind === 'note' ? 'Update Note' : 'Update Password'} centered>
      <Stack>
        {wide && (
          <Text size="sm">
            {`You already have an older version of this ${kind} saved. Would you like to overwrite your existing copy, or create a new one?`}
          </Text>
        )}
        <Group justify="flex-end">
          <Button variant="default" onClick={() => onChoose('new-copy')}>
            Save a New Copy
          </Button>
          <Button onClick={() => onChoose('overwrite')}>Overwrite Contents</Button>
        </Group>
      </Stack>
    </Modal>
  );
}

export const ItemCard = memo(function ItemCard({ attachment, own, expired }: { attachment: MessageAttachment; own: boolean; expired: boolean }) {
  const client = useQueryClient();
  const navigate = useNavigate();
  const vaultCopy = useVaultCopy(attachment);
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const kind = itemKind(attachment) ?? 'note';
  const situation: CardSituation = {
    own,
    expired,
    shared: { date_created: attachment.date_created as string | undefined, date_last_updated: attachment.date_last_updated as string | undefined },
    vaultCopy,
  };
  const action = cardAction(situation);
  const mark = cardMark(situation);
  const go = (path: string) => void navigate(path);

  const save = async (mode: SaveMode) => {
    setAsking(false);
    setBusy(true);
    await saveSharedItem(client, attachment, mode, go, vaultIdOf(vaultCopy));
    setBusy(false);
  };
  const click = () => {
    if (busy) return;
    if (action === 'save') void save('same-id');
    else if (action === 'update') setAsking(true);
    else if (action === 'open') openInVault(kind, vaultIdOf(vaultCopy) ?? itemId(attachment) ?? '', go);
  };

  const label = kind === 'note' ? 'Note' : 'Password';
  return (
    <>
      <button
        type="button"
        className={classes.card}
        onClick={click}
        disabled={action === 'none'}
        aria-label={`${label} ${attachment.name ?? ''}`}
        data-testid="item-card"
        data-mark={mark}
      >
        <div className={classes.cardHead}>
          <span className={classes.dimmed}>{label}</span>
          {mark === 'saved' && (
            <span className={classes.saved} aria-label="Saved in your vault">
              {'\u2713 Saved'}
            </span>
          )}
          {mark === 'save' && (
            <span className={classes.save} aria-label="Save to your vault">
              {'\u2B07 Save'}
            </span>
          )}
        </div>
        <div className={classes.cardName}>{attachment.name ?? ''}</div>
        <div className={classes.dimmed}>{expired ? EXPIRED_COPY : itemDateLine(situation.shared)}</div>
      </button>
      {asking && <UpdateDialog kind={kind} onChoose={(mode) => void save(mode)} onClose={() => setAsking(false)} />}
    </>
  );
});
