// The invitations dialog works on a snapshot of the list taken when it opens, so that cards stay
// put while the cached list changes under it (an accepted card stays to offer "Message").
import { sameInvitation, type Invitation } from './peopleRecords';

export interface DialogCards {
  cards: Invitation[];
  index: number;
}

/** The list as it is now, the selected invitation first; the dialog starts at that card. */
export function dialogSnapshot(list: readonly Invitation[], selectedId: unknown): DialogCards {
  const selected = list.find((i) => sameInvitation(i.invitation_id, selectedId));
  const cards = selected ? [selected, ...list.filter((i) => i !== selected)] : [...list];
  return { cards, index: 0 };
}

export function step(state: DialogCards, by: -1 | 1): DialogCards {
  const index = Math.min(Math.max(state.index + by, 0), Math.max(state.cards.length - 1, 0));
  return index === state.index ? state : { ...state, index };
}

/** The card goes; the next one takes its place (the previous one when it was the last). */
export function dropCard(state: DialogCards, invitationId: unknown): DialogCards {
  const at = state.cards.findIndex((i) => sameInvitation(i.invitation_id, invitationId));
  if (at < 0) return state;
  const cards = state.cards.filter((_, i) => i !== at);
  const index = at < state.index || state.index >= cards.length ? Math.max(state.index - 1, 0) : state.index;
  return { cards, index };
}

export function markAccepted(state: DialogCards, invitationId: unknown, connectionId: number | string | undefined): DialogCards {
  return {
    ...state,
    cards: state.cards.map((i) => (sameInvitation(i.invitation_id, invitationId) ? { ...i, connection_id: connectionId ?? null } : i)),
  };
}

export function isAccepted(invitation: Invitation): boolean {
  return invitation.connection_id !== undefined;
}

/** "2 of 5"; nothing for a single card. */
export function positionText({ cards, index }: DialogCards): string | null {
  return cards.length > 1 ? `${index + 1} of ${cards.length}` : null;
}

export type CardsAction =
  | { type: 'open'; snapshot: DialogCards }
  | { type: 'close' }
  | { type: 'step'; by: -1 | 1 }
  | { type: 'drop'; invitationId: unknown }
  | { type: 'accepted'; invitationId: unknown; connectionId: number | string | undefined };

/** The dialog's cards: null while closed. Answers that arrive later act on the cards as they are then. */
export function cardsReducer(state: DialogCards | null, action: CardsAction): DialogCards | null {
  if (action.type === 'open') return action.snapshot;
  if (action.type === 'close' || !state) return null;
  if (action.type === 'step') return step(state, action.by);
  if (action.type === 'drop') return dropCard(state, action.invitationId);
  return markAccepted(state, action.invitationId, action.connectionId);
}
