import { settersFor, type Setters, type SliceFields } from './fields';

export interface NotesFields {
  selectedNoteId: string | null;
  notesSearchTerm: string;
}

export const notesFields: SliceFields<NotesFields> = {
  defaults: () => ({ selectedNoteId: null, notesSearchTerm: '' }),
  persisted: [],
};

export interface PasswordsFields {
  selectedPasswordId: string;
  passwordSearchTerm: string;
  isCreatingPassword: boolean;
}

export const passwordsFields: SliceFields<PasswordsFields> = {
  defaults: () => ({ selectedPasswordId: '', passwordSearchTerm: '', isCreatingPassword: false }),
  persisted: [],
};

/** A file offered to "Create Secure Link": a workspace file carries its workspace's id. */
export interface SecureLinkFile {
  file_id: string | number;
  workspace_id?: string | number | null;
}

export interface PeopleFields {
  selectedConnectionId: string | null;
  selectedInvitationId: string | null;
  peopleSearchTerm: string;
  peopleScreenTabIndex: number;
  sentInvitationsModalIsOpen: boolean;
  receivedInvitationsModalIsOpen: boolean;
  /** "Invite Member" is open; it outlives the People page, since a sent invitation opens its conversation. */
  inviteMemberModalIsOpen: boolean;
  /** The files "Create Secure Link" is open for; null while it is closed. */
  secureLinkFiles: SecureLinkFile[] | null;
}

export const peopleFields: SliceFields<PeopleFields> = {
  defaults: () => ({
    selectedConnectionId: null,
    selectedInvitationId: null,
    peopleSearchTerm: '',
    peopleScreenTabIndex: 0,
    sentInvitationsModalIsOpen: false,
    receivedInvitationsModalIsOpen: false,
    inviteMemberModalIsOpen: false,
    secureLinkFiles: null,
  }),
  persisted: ['selectedInvitationId', 'sentInvitationsModalIsOpen', 'receivedInvitationsModalIsOpen'],
};

export type NotesSlice = NotesFields & Setters<NotesFields>;
export type PasswordsSlice = PasswordsFields & Setters<PasswordsFields>;

export interface PeopleSlice extends PeopleFields, Omit<Setters<PeopleFields>, 'setSentInvitationsModalIsOpen' | 'setReceivedInvitationsModalIsOpen'> {
  setSentInvitationsModalIsOpen(open?: boolean): void;
  setReceivedInvitationsModalIsOpen(open?: boolean): void;
}

export function createNotesSlice(set: (partial: Partial<NotesFields>) => void): NotesSlice {
  const fields = notesFields.defaults();
  return { ...fields, ...settersFor(fields, set) };
}

export function createPasswordsSlice(set: (partial: Partial<PasswordsFields>) => void): PasswordsSlice {
  const fields = passwordsFields.defaults();
  return { ...fields, ...settersFor(fields, set) };
}

export function createPeopleSlice(set: (partial: Partial<PeopleFields>) => void): PeopleSlice {
  const fields = peopleFields.defaults();
  return {
    ...fields,
    ...settersFor(fields, set),
    // A connection and an invitation are never selected together.
    setSelectedConnectionId: (selectedConnectionId) =>
      set(selectedConnectionId === null ? { selectedConnectionId } : { selectedConnectionId, selectedInvitationId: null }),
    setSelectedInvitationId: (selectedInvitationId) =>
      set(selectedInvitationId === null ? { selectedInvitationId } : { selectedInvitationId, selectedConnectionId: null }),
    setSentInvitationsModalIsOpen: (open = true) => set({ sentInvitationsModalIsOpen: open }),
    setReceivedInvitationsModalIsOpen: (open = true) => set({ receivedInvitationsModalIsOpen: open }),
  };
}
