import { Button } from '@mantine/core';
import { onlineManager, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText, UNEXPECTED_ERROR } from '../../../core/http/httpClient';
import { useAppStore } from '../../../core/state/store/appStore';
import { ownUserId } from '../../../identity/api/myUserProfileQuery';
import { USAGE_EVENTS } from '../../../notifications/usageEvents/eventNames';
import { recordUsageEvent } from '../../../notifications/usageEvents/recordUsageEvent';
import { markUserEventRecorded, useUserEvent } from '../../../notifications/usageEvents/userEventQuery';
import { newClientId } from '../../fileIds';
import { showVaultToast } from '../../vaultToasts';
import { noteService } from '../api/noteService';
import { putNotesAtFront } from '../noteCache';
import { isNoteRecord, noteKey, type Note } from '../noteRecords';
import { keepNewNote } from '../noteSync';

const GET_STARTED = USAGE_EVENTS.vaultNotes.CLICKED_GET_STARTED_IN_VAULT_NOTES;

function creationFailed(message: string): void {
  showVaultToast({ title: 'Error Creating Note', message, status: 'error', duration: 6000, closable: true });
}

function showNew(note: Note): void {
  const store = useAppStore.getState();
  store.setSelectedNoteId(noteKey(note));
  store.setNotesSearchTerm('');
}

/** "Get Started" (the example notes) until the user has notes or pressed it once; "Create Note" after. */
export function CreateNoteButton({ hasNotes }: { hasNotes: boolean }) {
  const client = useQueryClient();
  const [busy, setBusy] = useState(false);
  const { data: events } = useUserEvent({ action: GET_STARTED });
  const onboarded = hasNotes || (Array.isArray(events) && events.length > 0);

  const run = (work: () => Promise<void>) => {
    setBusy(true);
    void work().finally(() => setBusy(false));
  };

  const createNote = async () => {
    if (!onlineManager.isOnline()) {
      const userId = ownUserId(client);
      const note: Note = {
        content: null,
        date_created: new Date().toISOString(),
        date_last_updated: null,
        description: 'Available',
        name: null,
        note_id: newClientId(),
        ...(userId === undefined ? {} : { user_id: userId }),
      };
      showNew(keepNewNote(client, note));
      return;
    }
    let created: Note;
    try {
      created = await noteService.createNote({});
    } catch (error) {
      creationFailed(failureText(error));
      return;
    }
    if (!isNoteRecord(created) || created.note_id === undefined || created.note_id === null) {
      creationFailed(UNEXPECTED_ERROR);
      return;
    }
    putNotesAtFront(client, [created]);
    void recordUsageEvent(USAGE_EVENTS.vaultNotes.CREATED_NEW_NOTES, null);
    showNew(created);
  };

  const getStarted = async () => {
    void recordUsageEvent(GET_STARTED, null);
    markUserEventRecorded(client, GET_STARTED, { action: GET_STARTED, value: null });
    let created: Note[];
    try {
      created = await noteService.onboardNotes();
    } catch (error) {
      creationFailed(failureText(error));
      return;
    }
    const notes = Array.isArray(created) ? created.filter(isNoteRecord) : [];
    putNotesAtFront(client, notes);
    void recordUsageEvent(USAGE_EVENTS.vaultNotes.CREATED_NEW_NOTES, notes.map((note) => note.name || 'Unnamed').join(', '));
  };

  if (onboarded) {
    return (
      <Button fullWidth loading={busy} onClick={() => run(createNote)}>
        Create Note
      </Button>
    );
  }
  return (
    <Button fullWidth loading={busy} aria-label="Get Started with Notes" onClick={() => run(getStarted)}>
      Get Started
    </Button>
  );
}
