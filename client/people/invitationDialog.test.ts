import { describe, expect, it } from 'vitest';
import { dialogSnapshot, dropCard, isAccepted, markAccepted, positionText, step, type DialogCards } from './invitationDialog';
import type { Invitation } from './peopleRecords';

const list: Invitation[] = [1, 2, 3, 4].map((id) => ({ invitation_id: id }));
const ids = (state: DialogCards) => state.cards.map((c) => Number(c.invitation_id));

describe('dialogSnapshot', () => {
  it.each([
    [3, [3, 1, 2, 4]],
    ['3', [3, 1, 2, 4]],
    [1, [1, 2, 3, 4]],
    [null, [1, 2, 3, 4]],
    [99, [1, 2, 3, 4]],
  ])('selected %j → %j', (selected, order) => {
    const state = dialogSnapshot(list, selected);
    expect(ids(state)).toEqual(order);
    expect(state.index).toBe(0);
  });

  it('is not changed by later changes of the list', () => {
    const source = [...list];
    const state = dialogSnapshot(source, 2);
    source.splice(0, 4);
    expect(ids(state)).toEqual([2, 1, 3, 4]);
  });
});

describe('paging', () => {
  const at = (index: number): DialogCards => ({ cards: list, index });

  it('steps within the cards', () => {
    expect(step(at(0), -1).index).toBe(0);
    expect(step(at(0), 1).index).toBe(1);
    expect(step(at(3), 1).index).toBe(3);
  });

  it.each([
    // [shown card index, dropped id, cards left, index after]
    [1, 2, [1, 3, 4], 1],
    [3, 4, [1, 2, 3], 2],
    [2, 1, [2, 3, 4], 1],
    [0, 3, [1, 2, 4], 0],
  ])('at %i dropping %i leaves %j at %i', (index, id, left, after) => {
    const state = dropCard(at(index), String(id));
    expect(ids(state)).toEqual(left);
    expect(state.index).toBe(after);
  });

  it('drops the last card to an empty dialog', () => {
    const state = dropCard({ cards: [{ invitation_id: 7 }], index: 0 }, 7);
    expect(state.cards).toEqual([]);
    expect(positionText(state)).toBeNull();
  });

  it('tells the position only with several cards', () => {
    expect(positionText(at(1))).toBe('2 of 4');
    expect(positionText({ cards: [list[0]], index: 0 })).toBeNull();
  });

  it('marks an accepted card with its connection', () => {
    const state = markAccepted(at(0), '2', 55);
    expect(state.cards[1]).toEqual({ invitation_id: 2, connection_id: 55 });
    expect(isAccepted(state.cards[1])).toBe(true);
    expect(isAccepted(state.cards[0])).toBe(false);
  });
});
